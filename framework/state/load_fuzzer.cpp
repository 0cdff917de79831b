// libFuzzer entry over Manager::Load. The first byte picks the loader's behaviour, the rest is
// the stream. Aborts when a failed load changed a value or a loaded state does not save.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/param/param.h"
#include "framework/state/manager.h"

namespace {

using namespace nuvrel;

param::Registry& fuzzRegistry() {
  static std::shared_ptr<param::Registry> r = [] {
    auto reg = param::NewRegistry();
    if (reg->Add({param::New(1, "One").Build(), param::New(2, "Two").Build(), param::New(7, "Seven").Build()})) {
      std::abort();
    }
    return reg;
  }();
  return *r;
}

const errors::Error errRejected = errors::New("rejected");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  param::Registry& reg = fuzzRegistry();
  for (param::Parameter* p : reg.All()) p->SetNormalized(0.5);

  state::Manager m(&reg);
  if (mode & 1) {
    // Reads (mode >> 1) & 31 bytes, then accepts the block when its first byte is even.
    const size_t want = (mode >> 1) & 31;
    m.SetCustomLoadFunc([want](state::Reader& r) -> errors::Error {
      std::array<uint8_t, 32> buf{};
      if (errors::Error err = state::ReadFull(r, std::span<uint8_t>(buf.data(), want))) return err;
      return (want > 0 && (buf[0] & 1)) ? errRejected : errors::Error();
    });
  }
  state::MemoryReader r(std::span<const uint8_t>(data + 1, size - 1));
  errors::Error err = m.Load(r);
  if (err && err != state::ErrNoCustomLoader) {
    for (param::Parameter* p : reg.All()) {
      if (p->GetNormalized() != 0.5) std::abort();
    }
    return 0;
  }
  for (param::Parameter* p : reg.All()) {
    const double v = p->GetNormalized();
    if (!(v >= 0 && v <= 1)) std::abort();
  }
  state::MemoryWriter w;
  if (state::NewManager(&reg).Save(w)) std::abort();
  return 0;
}
