#include "framework/programbank/programbank.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

namespace nuvrel::programbank {

const errors::Error errInvalidState = errors::New("invalid program bank state");

struct Bank::slotValues {
  explicit slotValues(size_t n) : values(new std::atomic<uint64_t>[n]()) {}
  // A sequence counter: odd while Select writes a slot.
  std::atomic<uint64_t> revision{0};
  std::unique_ptr<std::atomic<uint64_t>[]> values;
};

class Bank::readGuard {
 public:
  explicit readGuard(const Bank& b) : readers_(b.readers_) { readers_.fetch_add(1); }
  ~readGuard() { readers_.fetch_sub(1); }
  readGuard(const readGuard&) = delete;
  readGuard& operator=(const readGuard&) = delete;

 private:
  std::atomic<int32_t>& readers_;
};

namespace {

void putLittleEndian(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t getLittleEndian(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

Bank::Bank(std::vector<param::ParameterPtr> controls, int32_t count, const DefaultFunc& defaultValue)
    : controls_(std::move(controls)), count_(std::max(count, 0)) {
  auto fresh = newSlots();
  const int32_t n = static_cast<int32_t>(controls_.size());
  for (int32_t p = 0; p < count_; p++) {
    for (int32_t c = 0; c < n; c++) {
      const double v = defaultValue ? defaultValue(p, c) : 0.0;
      fresh->values[static_cast<size_t>(p) * controls_.size() + c].store(std::bit_cast<uint64_t>(v));
    }
  }
  slots_.store(fresh.release());
}

Bank::Bank(Bank&& other) noexcept
    : controls_(std::move(other.controls_)),
      count_(other.count_),
      selector_(other.selector_.load()),
      active_(other.active_.load()),
      slots_(other.slots_.exchange(nullptr)) {
  other.count_ = 0;
}

Bank::~Bank() { delete slots_.load(); }

std::unique_ptr<Bank::slotValues> Bank::newSlots() const { return std::make_unique<slotValues>(cellCount()); }

void Bank::BindSelector(param::Parameter* selector) { selector_.store(selector); }

void Bank::Select(int32_t index) {
  if (index < 0 || index >= count_) return;
  int32_t previous = active_.exchange(index);
  if (const param::Parameter* sel = selector_.load()) {
    const double plain = std::trunc(sel->GetPlain());
    previous = plain >= 0 && plain < static_cast<double>(count_) ? static_cast<int32_t>(plain) : -1;
  }
  if (index == previous) return;

  readGuard guard(*this);
  slotValues* sv = slots_.load();
  if (sv == nullptr) return;
  const size_t n = controls_.size();
  if (previous >= 0 && previous < count_) {
    std::atomic<uint64_t>* cells = &sv->values[static_cast<size_t>(previous) * n];
    sv->revision.fetch_add(1);
    for (size_t c = 0; c < n; c++) cells[c].store(std::bit_cast<uint64_t>(controls_[c]->GetNormalized()));
    sv->revision.fetch_add(1);
  }
  const std::atomic<uint64_t>* cells = &sv->values[static_cast<size_t>(index) * n];
  for (size_t c = 0; c < n; c++) controls_[c]->SetNormalized(std::bit_cast<double>(cells[c].load()));
}

errors::Error Bank::Save(state::Writer& w) {
  std::vector<uint8_t> buf(BlockSize());
  std::memcpy(buf.data(), blockMagic, sizeof blockMagic);
  {
    readGuard guard(*this);
    slotValues* sv = slots_.load();
    const size_t n = sv ? cellCount() : 0;
    for (;;) {
      const uint64_t revision = sv ? sv->revision.load() : 0;
      if (revision % 2 != 0) {
        std::this_thread::yield();
        continue;
      }
      for (size_t i = 0; i < n; i++) putLittleEndian(&buf[sizeof blockMagic + 8 * i], sv->values[i].load());
      if (!sv || sv->revision.load() == revision) break;
    }
  }
  return w.Write(buf);
}

errors::Error Bank::Load(state::Reader& r) {
  // One byte more than a valid block, so that a longer stream is told apart.
  std::vector<uint8_t> buf(BlockSize() + 1);
  auto read = state::ReadUpTo(r, buf);
  if (!read) return read.error();
  const size_t got = *read;
  if (got == 0) return {};
  if (got != BlockSize() || std::memcmp(buf.data(), blockMagic, sizeof blockMagic) != 0) return errInvalidState;

  auto fresh = newSlots();
  for (size_t i = 0; i < cellCount(); i++) {
    const uint64_t bits = getLittleEndian(&buf[sizeof blockMagic + 8 * i]);
    const double v = std::bit_cast<double>(bits);
    if (!(v >= 0 && v <= 1)) return errInvalidState;
    fresh->values[i].store(bits);
  }
  slotValues* old = slots_.exchange(fresh.release());
  // A Select or Save that picked up the old record before the exchange may still be using it;
  // once the reader count has been seen at zero, nobody can be.
  while (readers_.load() != 0) std::this_thread::yield();
  delete old;
  return {};
}

double Bank::Value(int32_t slot, int32_t control) const {
  if (slot < 0 || slot >= count_ || control < 0 || static_cast<size_t>(control) >= controls_.size()) return 0;
  readGuard guard(*this);
  const slotValues* sv = slots_.load();
  if (sv == nullptr) return 0;
  return std::bit_cast<double>(sv->values[static_cast<size_t>(slot) * controls_.size() + control].load());
}

Bank New(std::vector<param::ParameterPtr> controls, int32_t count, const DefaultFunc& defaultValue) {
  return Bank(std::move(controls), count, defaultValue);
}

}  // namespace nuvrel::programbank
