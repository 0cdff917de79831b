#include "framework/programbank/programbank.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/alloc_counter.h"

namespace nuvrel::programbank {
namespace {

class captureWriter : public state::Writer {
 public:
  explicit captureWriter(errors::Error fail = {}) : fail_(std::move(fail)) {}
  errors::Error Write(std::span<const uint8_t> data) override {
    writes++;
    if (fail_) return fail_;
    bytes.insert(bytes.end(), data.begin(), data.end());
    return {};
  }
  std::vector<uint8_t> bytes;
  int writes = 0;

 private:
  errors::Error fail_;
};

// Hands out at most `chunk` bytes per call; fails instead of reaching the end when `fail` is set.
class chunkReader : public state::Reader {
 public:
  chunkReader(std::vector<uint8_t> data, size_t chunk = SIZE_MAX, errors::Error fail = {})
      : data_(std::move(data)), chunk_(chunk), fail_(std::move(fail)) {}
  errors::Result<size_t> Read(std::span<uint8_t> buf) override {
    const size_t n = std::min({buf.size(), chunk_, data_.size() - pos_});
    if (n == 0 && fail_) return errors::Fail(fail_);
    std::memcpy(buf.data(), data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  size_t chunk_;
  errors::Error fail_;
};

std::vector<param::ParameterPtr> effectControls() {
  return {
      param::New(0, "Frequency").Range(20, 20000).Logarithmic(1000).Unit("Hz").Default(1000).Build(),
      param::New(1, "Order").Range(2, 16).Default(2).Build(),
      param::New(2, "Low Distortion").Range(0, 100).Unit("%").Default(10).Build(),
      param::New(3, "High Distortion").Range(0, 100).Unit("%").Default(10).Build(),
  };
}

class BankTest : public ::testing::Test {
 protected:
  BankTest() : controls(effectControls()), bank(New(controls, 3, [this](int32_t, int32_t c) {
                                                    return controls[c]->DefaultValue;
                                                  })) {
    for (auto& c : controls) c->SetNormalized(c->DefaultValue);
  }

  std::vector<double> live() const {
    std::vector<double> v;
    for (auto& c : controls) v.push_back(c->GetNormalized());
    return v;
  }
  std::vector<double> slot(int32_t p) const {
    std::vector<double> v;
    for (int32_t c = 0; c < 4; c++) v.push_back(bank.Value(p, c));
    return v;
  }
  std::vector<uint8_t> save() {
    captureWriter w;
    EXPECT_FALSE(bank.Save(w));
    EXPECT_EQ(w.writes, 1);
    return w.bytes;
  }

  std::vector<param::ParameterPtr> controls;
  Bank bank;
};

const std::vector<double> defaults = {0.5663833252957886, 0, 0.1, 0.1};

std::vector<uint8_t> block(const std::vector<double>& cells, const char* magic = "PB01") {
  std::vector<uint8_t> b(magic, magic + 4);
  for (double v : cells) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; i++) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return b;
}

std::vector<double> cells(double v) { return std::vector<double>(12, v); }

TEST_F(BankTest, StartsAtTheDefaults) {
  EXPECT_EQ(bank.Count(), 3);
  EXPECT_EQ(bank.Active(), 0);
  for (int32_t p = 0; p < 3; p++) {
    const auto s = slot(p);
    for (int c = 0; c < 4; c++) EXPECT_DOUBLE_EQ(s[c], defaults[c]) << p << "," << c;
  }
  const auto bytes = save();
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PB01");
  std::vector<double> want;
  for (int p = 0; p < 3; p++)
    for (auto& c : controls) want.push_back(c->DefaultValue);
  EXPECT_EQ(bytes, block(want));
}

TEST_F(BankTest, SelectStoresTheProgramLeftAndLoadsTheOneChosen) {
  controls[0]->SetNormalized(0.25);
  bank.Select(1);
  EXPECT_EQ(bank.Active(), 1);
  EXPECT_EQ(slot(0)[0], 0.25);
  EXPECT_EQ(live(), slot(1));
  EXPECT_EQ(controls[0]->GetNormalized(), controls[0]->DefaultValue);

  controls[3]->SetNormalized(0.75);
  bank.Select(0);
  EXPECT_EQ(live()[0], 0.25);
  EXPECT_EQ(live()[3], controls[3]->DefaultValue);
  EXPECT_EQ(slot(1)[3], 0.75);
}

TEST_F(BankTest, SelectOutOfRangeOrCurrentDoesNothing) {
  controls[1]->SetNormalized(0.5);
  const auto before = save();
  for (int32_t index : {3, -1, 0}) {
    bank.Select(index);
    EXPECT_EQ(bank.Active(), 0) << index;
    EXPECT_EQ(live()[1], 0.5) << index;
    EXPECT_EQ(save(), before) << index;
  }
}

TEST_F(BankTest, BoundSelectorNamesTheProgramLeft) {
  auto selector = param::New(4, "Program").Range(0, 2).Steps(2).Build();
  bank.BindSelector(selector.get());
  selector->SetPlain(2);
  controls[2]->SetNormalized(0.5);
  bank.Select(1);  // active still says 0, but the selector shows 2
  EXPECT_EQ(slot(2)[2], 0.5);
  EXPECT_DOUBLE_EQ(slot(0)[2], 0.1);

  // The selector already shows the chosen program: active follows, nothing else moves.
  selector->SetPlain(1);
  controls[2]->SetNormalized(0.9);
  bank.Select(1);
  EXPECT_EQ(bank.Active(), 1);
  EXPECT_EQ(live()[2], 0.9);
  EXPECT_EQ(slot(1)[2], controls[2]->DefaultValue);

  bank.BindSelector(nullptr);
  bank.Select(0);
  EXPECT_EQ(slot(1)[2], 0.9);
}

TEST_F(BankTest, SaveLoadRoundTrip) {
  controls[0]->SetNormalized(0.125);
  bank.Select(2);
  controls[1]->SetNormalized(1);
  bank.Select(1);
  const auto bytes = save();

  auto other = effectControls();
  Bank copy = New(other, 3, [](int32_t, int32_t) { return 0.0; });
  std::vector<double> otherBefore;
  for (auto& c : other) otherBefore.push_back(c->GetNormalized());
  chunkReader r(bytes, 3);  // a stream that trickles
  ASSERT_FALSE(copy.Load(r));
  for (int32_t p = 0; p < 3; p++)
    for (int32_t c = 0; c < 4; c++) EXPECT_EQ(copy.Value(p, c), bank.Value(p, c));
  // Loading leaves the live controls and the active program to the rest of the state.
  EXPECT_EQ(copy.Active(), 0);
  for (size_t c = 0; c < other.size(); c++) EXPECT_EQ(other[c]->GetNormalized(), otherBefore[c]);
}

TEST_F(BankTest, EmptyLoadKeepsTheSlots) {
  controls[0]->SetNormalized(0.3);
  bank.Select(1);
  const auto before = save();
  chunkReader r({});
  EXPECT_FALSE(bank.Load(r));
  EXPECT_EQ(save(), before);
}

TEST_F(BankTest, HostileBlocksChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto valid = block(cells(0.5));
  auto withCell = [](double v) {
    auto c = cells(0.5);
    c[7] = v;
    return block(c);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"cell 1.5", withCell(1.5)},
      {"cell below 0", withCell(-1e-300)},
      {"cell NaN", withCell(nan)},
      {"cell infinity", withCell(std::numeric_limits<double>::infinity())},
      {"99 bytes", std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
      {"101 bytes", [&] {
         auto b = valid;
         b.push_back(0);
         return b;
       }()},
      {"much longer", std::vector<uint8_t>(4096, 0)},
      {"other magic", block(cells(0.5), "PB02")},
      {"magic only", block({})},
      {"one byte", {'P'}},
  };
  const auto before = save();
  const auto liveBefore = live();
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    chunkReader r(tc.bytes);
    errors::Error err = bank.Load(r);
    EXPECT_TRUE(errors::Is(err, errInvalidState));
    EXPECT_EQ(err.Text(), "invalid program bank state");
    EXPECT_EQ(save(), before);
    EXPECT_EQ(live(), liveBefore);
  }
  // Bounds are inclusive, and -0 counts as 0.
  chunkReader edge(block({0, 1, -0.0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(bank.Load(edge));
  EXPECT_EQ(bank.Value(0, 1), 1);
}

TEST_F(BankTest, StreamErrorsAreReturned) {
  const errors::Error broken = errors::New("broken pipe");
  const auto before = save();

  auto partial = block(cells(0.5));
  partial.resize(40);
  chunkReader midway(partial, 8, broken);
  EXPECT_TRUE(errors::Is(bank.Load(midway), broken));
  EXPECT_EQ(save(), before);

  captureWriter w(broken);
  EXPECT_TRUE(errors::Is(bank.Save(w), broken));
}

TEST_F(BankTest, SelectAfterLoadStoresTheLiveControls) {
  chunkReader r(block(cells(0.5)));
  ASSERT_FALSE(bank.Load(r));
  controls[0]->SetNormalized(0.875);
  bank.Select(2);
  EXPECT_EQ(slot(0), (std::vector<double>{0.875, 0, controls[2]->DefaultValue, controls[3]->DefaultValue}));
  EXPECT_EQ(live(), std::vector<double>(4, 0.5));
}

TEST_F(BankTest, SelectAllocatesNothing) {
  auto selector = param::New(4, "Program").Range(0, 2).Steps(2).Build();
  bank.BindSelector(selector.get());
  testsupport::AllocationGuard guard;
  for (int32_t i = 0; i < 6; i++) {
    bank.Select(i % 3);
    selector->SetPlain(i % 3);
  }
  EXPECT_EQ(guard.Allocations(), 0u);
  EXPECT_EQ(guard.Deallocations(), 0u);
}

TEST(Bank, MovedBankKeepsItsSlots) {
  auto controls = effectControls();
  Bank a = New(controls, 2, [](int32_t p, int32_t c) { return 0.1 * p + 0.01 * c; });
  Bank b(std::move(a));
  EXPECT_EQ(b.Value(1, 3), 0.1 * 1 + 0.01 * 3);
  captureWriter w;
  EXPECT_FALSE(b.Save(w));
  EXPECT_EQ(w.bytes.size(), 4u + 8 * 8);
}

}  // namespace
}  // namespace nuvrel::programbank
