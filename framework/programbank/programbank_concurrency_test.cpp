#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/programbank/programbank.h"

namespace nuvrel::programbank {
namespace {

class captureWriter : public state::Writer {
 public:
  errors::Error Write(std::span<const uint8_t> data) override {
    bytes.assign(data.begin(), data.end());
    return {};
  }
  std::vector<uint8_t> bytes;
};

class spanReader : public state::Reader {
 public:
  explicit spanReader(std::span<const uint8_t> data) : data_(data) {}
  errors::Result<size_t> Read(std::span<uint8_t> buf) override {
    const size_t n = std::min(buf.size(), data_.size());
    std::memcpy(buf.data(), data_.data(), n);
    data_ = data_.subspan(n);
    return n;
  }

 private:
  std::span<const uint8_t> data_;
};

// Many controls widen the window in which a slot is half written.
constexpr int controlCount = 128;
constexpr int slotCount = 3;

double cell(const std::vector<uint8_t>& block, int i) {
  uint64_t bits = 0;
  for (int b = 0; b < 8; b++) bits |= static_cast<uint64_t>(block[4 + 8 * i + b]) << (8 * b);
  return std::bit_cast<double>(bits);
}

// The audio side keeps every control of a program at one common value, so a slot whose cells
// disagree in a saved block is a torn copy.
TEST(BankConcurrency, SaveNeverSeesAHalfWrittenSlot) {
  std::vector<param::ParameterPtr> controls;
  for (uint32_t id = 0; id < controlCount; id++) controls.push_back(param::New(id, "c").Build());
  Bank bank = New(controls, slotCount, [](int32_t, int32_t) { return 0.0; });

  std::vector<uint8_t> uniform(4 + 8 * slotCount * controlCount);
  std::memcpy(uniform.data(), "PB01", 4);
  for (size_t i = 4; i < uniform.size(); i += 8) std::memcpy(&uniform[i], "\0\0\0\0\0\0\xe0\x3f", 8);  // 0.5

  std::atomic<bool> go{false}, done{false};
  std::thread audio([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 1; i <= 5000; i++) {
      const double v = (i % 1000) / 1000.0;
      for (auto& c : controls) c->SetNormalized(v);
      bank.Select(i % slotCount);
    }
    done.store(true);
  });

  int saves = 0, torn = 0;
  go.store(true);
  while (!done.load() || saves < 100) {
    captureWriter w;
    ASSERT_FALSE(bank.Save(w));
    ASSERT_EQ(w.bytes.size(), uniform.size());
    for (int p = 0; p < slotCount; p++)
      for (int c = 1; c < controlCount; c++)
        if (cell(w.bytes, p * controlCount + c) != cell(w.bytes, p * controlCount)) torn++;
    if (++saves % 16 == 0) {
      spanReader r(uniform);
      ASSERT_FALSE(bank.Load(r));
    }
  }
  audio.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace nuvrel::programbank
