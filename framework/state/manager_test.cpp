#include "framework/state/manager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "tests/support/alloc_counter.h"

namespace nuvrel::state {
namespace {

using errors::Error;

const Error errBoom = errors::New("boom");

// Little-endian stream builder.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& raw(std::initializer_list<uint8_t> v) {
    b.insert(b.end(), v);
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& f64(double v) { return u64(std::bit_cast<uint64_t>(v)); }
  Bytes& header(uint32_t version, int32_t count) { return raw({'N', 'U', 'V', 'R', 'E', 'L'}).u32(version).u32(uint32_t(count)); }
  Bytes& entry(uint32_t id, double v) { return u32(id).f64(v); }
  Bytes& block(std::initializer_list<uint8_t> v) { return u32(1).u64(v.size()).raw(v); }
};

// Fails the write that would take the total past its budget of bytes.
class BudgetWriter : public Writer {
 public:
  explicit BudgetWriter(size_t budget) : budget_(budget) {}
  Error Write(std::span<const uint8_t> data) override {
    if (data.size() > budget_) return errBoom;
    budget_ -= data.size();
    out.insert(out.end(), data.begin(), data.end());
    return {};
  }
  std::vector<uint8_t> out;

 private:
  size_t budget_;
};

// Serves the data, then fails instead of ending.
class FailingTailReader : public Reader {
 public:
  explicit FailingTailReader(std::vector<uint8_t> data) : data_(std::move(data)), r_(data_) {}
  errors::Result<size_t> Read(std::span<uint8_t> buf) override {
    if (r_.Remaining() == 0) return errors::Fail(errBoom);
    return r_.Read(buf);
  }

 private:
  std::vector<uint8_t> data_;
  MemoryReader r_;
};

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = param::NewRegistry();
    ASSERT_FALSE(registry->Add({param::New(1, "One").Build(), param::New(2, "Two").Build()}));
    set(0.5, 0.5);
  }
  void set(double a, double b) {
    registry->Get(1)->SetNormalized(a);
    registry->Get(2)->SetNormalized(b);
  }
  std::pair<double, double> values() const { return {registry->Get(1)->GetNormalized(), registry->Get(2)->GetNormalized()}; }

  Error load(const Manager& m, const std::vector<uint8_t>& data) {
    MemoryReader r(data);
    return m.Load(r);
  }

  std::shared_ptr<param::Registry> registry;
};

TEST_F(ManagerTest, GoldenStreamWithoutCustomBlock) {
  set(0.25, 1.0);
  MemoryWriter w;
  ASSERT_FALSE(NewManager(registry.get()).Save(w));
  const auto want = Bytes().header(2, 2).entry(1, 0.25).entry(2, 1.0).u32(0).b;
  ASSERT_EQ(want.size(), 42u);
  EXPECT_EQ(w.Bytes(), want);
  EXPECT_EQ(std::vector<uint8_t>(w.Bytes().begin() + 18, w.Bytes().begin() + 26),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xD0, 0x3F}));
}

TEST_F(ManagerTest, CustomBlockRoundTrip) {
  set(0.125, 0.75);
  Manager saver(registry.get());
  saver.SetCustomSaveFunc([](Writer& w) {
    const uint8_t data[] = {'P', 'B', 0, 1, 2};
    return w.Write(data);
  });
  MemoryWriter w;
  ASSERT_FALSE(saver.Save(w));
  EXPECT_EQ(w.Bytes(), Bytes().header(2, 2).entry(1, 0.125).entry(2, 0.75).block({'P', 'B', 0, 1, 2}).b);

  set(0, 0);
  Manager loader(registry.get());
  std::vector<uint8_t> got;
  std::pair<double, double> seenDuringLoad;
  loader.SetCustomLoadFunc([&](Reader& r) {
    seenDuringLoad = values();
    std::array<uint8_t, 64> buf;
    for (;;) {
      auto n = r.Read(buf);
      if (!n) return n.error();
      if (*n == 0) return Error();
      got.insert(got.end(), buf.begin(), buf.begin() + long(*n));
    }
  });
  ASSERT_FALSE(load(loader, w.Bytes()));
  EXPECT_EQ(got, (std::vector<uint8_t>{'P', 'B', 0, 1, 2}));
  EXPECT_EQ(seenDuringLoad, (std::pair<double, double>{0, 0})) << "custom block must load before the values";
  EXPECT_EQ(values(), (std::pair<double, double>{0.125, 0.75}));
}

TEST_F(ManagerTest, SaveErrors) {
  Manager plain(registry.get());
  Manager custom(registry.get());
  custom.SetCustomSaveFunc([](Writer& w) {
    const uint8_t data[] = {9, 9, 9};
    return w.Write(data);
  });
  struct Case {
    const Manager* m;
    size_t budget;
    const char* want;
  };
  const Case cases[] = {
      {&plain, 0, "write state header: boom"},
      {&plain, 6, "write state version: boom"},
      {&plain, 10, "write parameter count: boom"},
      {&plain, 14, "write parameter 1 id: boom"},
      {&plain, 18, "write parameter 1 value: boom"},
      {&plain, 26, "write parameter 2 id: boom"},
      {&plain, 30, "write parameter 2 value: boom"},
      {&plain, 38, "write custom state marker: boom"},
      {&custom, 38, "write custom state marker: boom"},
      {&custom, 42, "write custom state length: boom"},
      {&custom, 50, "write custom state: boom"},
  };
  for (const Case& c : cases) {
    BudgetWriter w(c.budget);
    Error err = c.m->Save(w);
    ASSERT_TRUE(err) << c.want;
    EXPECT_EQ(err.Text(), c.want);
    EXPECT_TRUE(errors::Is(err, errBoom));
    EXPECT_EQ(w.out.size(), c.budget) << "what was written before stays written";
  }
  BudgetWriter enough(53);
  EXPECT_FALSE(custom.Save(enough));

  Manager failing(registry.get());
  failing.SetCustomSaveFunc([](Writer&) { return errBoom; });
  MemoryWriter w;
  Error err = failing.Save(w);
  EXPECT_EQ(err.Text(), "save custom state: boom");
  EXPECT_EQ(w.Bytes().size(), 38u);

  MemoryWriter none;
  EXPECT_EQ(NewManager(nullptr).Save(none), ErrNilRegistry);
  EXPECT_TRUE(none.Bytes().empty());
}

// Load refuses blocks past the limit, so Save must not produce one.
TEST_F(ManagerTest, SaveRefusesACustomBlockLoadWouldRefuse) {
  Manager m(registry.get());
  m.SetCustomSaveFunc([](Writer& w) {
    static const std::vector<uint8_t> chunk(1 << 20);
    for (int i = 0; i < 64; ++i) {
      if (Error err = w.Write(chunk)) return err;
    }
    const uint8_t one[] = {1};
    return w.Write(one);
  });
  MemoryWriter w;
  Error err = m.Save(w);
  EXPECT_EQ(err.Text(), "save custom state: invalid state format: custom state length 67108865 exceeds limit 67108864");
  EXPECT_TRUE(errors::Is(err, ErrInvalidFormat));
  EXPECT_EQ(w.Bytes().size(), 38u);
}

TEST_F(ManagerTest, LoadFailuresChangeNothing) {
  const auto entries = [](uint32_t version) { return Bytes().header(version, 2).entry(1, 0.9).entry(2, 0.1); };
  std::vector<uint8_t> truncatedValue = Bytes().header(2, 1).u32(1).b;
  truncatedValue.insert(truncatedValue.end(), {1, 2, 3});
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    bool withLoader;
    const char* want;
    Error is;
  };
  const Case cases[] = {
      {"empty", {}, false, "read state header: unexpected EOF", ErrUnexpectedEOF},
      {"5 bytes", Bytes().raw({'N', 'U', 'V', 'R', 'E'}).b, false, "read state header: unexpected EOF", ErrUnexpectedEOF},
      {"bad magic", Bytes().raw({'N', 'U', 'V', 'R', 'E', 'X'}).u32(2).u32(0).u32(0).b, false,
       "invalid state format: bad magic header", ErrInvalidFormat},
      {"short version", Bytes().raw({'N', 'U', 'V', 'R', 'E', 'L', 2, 0}).b, false, "read state version: unexpected EOF",
       ErrUnexpectedEOF},
      {"version 3", Bytes().header(3, 0).u32(0).b, false, "unsupported state version: 3 (supported: 1..2)",
       ErrUnsupportedVersion},
      {"version 0", Bytes().header(0, 0).u32(0).b, false, "unsupported state version: 0 (supported: 1..2)",
       ErrUnsupportedVersion},
      {"version max", Bytes().header(0xFFFFFFFF, 0).b, false,
       "unsupported state version: 4294967295 (supported: 1..2)", ErrUnsupportedVersion},
      {"no count", Bytes().raw({'N', 'U', 'V', 'R', 'E', 'L'}).u32(2).b, false, "read parameter count: unexpected EOF",
       ErrUnexpectedEOF},
      {"negative count", Bytes().header(2, -1).b, false, "invalid state format: negative parameter count -1",
       ErrInvalidFormat},
      {"huge count", Bytes().header(2, INT32_MAX).entry(1, 0.9).b, false, "read parameter id: unexpected EOF",
       ErrUnexpectedEOF},
      {"short value", truncatedValue, false, "read parameter 1 value: unexpected EOF", ErrUnexpectedEOF},
      {"no marker", entries(2).b, false, "read custom state marker: unexpected EOF", ErrUnexpectedEOF},
      {"no length", entries(2).u32(1).b, true, "read custom state length: unexpected EOF", ErrUnexpectedEOF},
      {"length past limit", entries(2).u32(1).u64(67108865).raw({1, 2, 3}).b, true,
       "invalid state format: custom state length 67108865 exceeds limit 67108864", ErrInvalidFormat},
      {"length past limit, no loader", entries(2).u32(7).u64(UINT64_MAX).b, false,
       "invalid state format: custom state length 18446744073709551615 exceeds limit 67108864", ErrInvalidFormat},
      {"short block, no loader", entries(2).u32(1).u64(10).raw({1, 2, 3, 4}).b, false,
       "skip custom state: unexpected EOF", ErrUnexpectedEOF},
      {"loader fails", entries(2).block({0xEE}).b, true, "load custom state: boom", errBoom},
      {"v1 loader fails", entries(1).u32(1).raw({0xEE}).b, true, "load custom state: boom", errBoom},
  };
  for (const Case& c : cases) {
    set(0.5, 0.5);
    Manager m(registry.get());
    bool called = false;
    if (c.withLoader) {
      m.SetCustomLoadFunc([&](Reader& r) -> Error {
        called = true;
        std::array<uint8_t, 1> b;
        if (Error err = ReadFull(r, b)) return err;
        return b[0] == 0xEE ? errBoom : Error();
      });
    }
    Error err = load(m, c.data);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.Text(), c.want) << c.name;
    EXPECT_TRUE(errors::Is(err, c.is)) << c.name;
    EXPECT_EQ(values(), (std::pair<double, double>{0.5, 0.5})) << c.name;
    if (std::string(c.name).starts_with("length past limit")) {
      EXPECT_FALSE(called) << c.name;
    }
  }
  MemoryReader r({});
  EXPECT_EQ(NewManager(nullptr).Load(r), ErrNilRegistry);
}

TEST_F(ManagerTest, ReadErrorsWhileSkipping) {
  const auto entries = [](uint32_t version) { return Bytes().header(version, 2).entry(1, 0.9).entry(2, 0.1); };
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    bool withLoader;
    const char* want;
  };
  const Case cases[] = {
      // The block is read whole before its loader runs, so the loader never sees a cut block.
      {"inside the block", entries(2).u32(1).u64(8).raw({1, 2}).b, true, "load custom state: boom"},
      {"v1 rest", entries(1).u32(1).raw({1, 2}).b, false, "skip custom state: boom"},
      {"v2 block", entries(2).u32(1).u64(8).raw({1, 2}).b, false, "skip custom state: boom"},
  };
  for (const Case& c : cases) {
    set(0.5, 0.5);
    Manager m(registry.get());
    if (c.withLoader) m.SetCustomLoadFunc([](Reader&) { return Error(); });
    FailingTailReader r(c.data);
    Error err = m.Load(r);
    EXPECT_EQ(err.Text(), c.want) << c.name;
    EXPECT_EQ(values(), (std::pair<double, double>{0.5, 0.5})) << c.name;
  }
}

TEST_F(ManagerTest, AppliedValues) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::pair<double, double> want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"unknown id skipped", Bytes().header(2, 3).entry(1, 0.25).entry(99, 0.5).entry(2, 0.75).u32(0).b, {0.25, 0.75}},
      {"NaN skipped, 2.5 clamped", Bytes().header(2, 2).entry(1, nan).entry(2, 2.5).u32(0).b, {0.5, 1.0}},
      {"infinity skipped, negative clamped", Bytes().header(2, 2).entry(1, -inf).entry(2, -3).u32(0).b, {0.5, 0.0}},
      {"stream order, last wins", Bytes().header(2, 3).entry(1, 0.1).entry(1, 0.2).entry(2, 0.3).u32(0).b, {0.2, 0.3}},
      {"subset", Bytes().header(2, 1).entry(2, 0.0).u32(0).b, {0.5, 0.0}},
      {"v1 without block", Bytes().header(1, 1).entry(1, 0.0).u32(0).b, {0.0, 0.5}},
      {"trailing bytes unread", Bytes().header(2, 1).entry(1, 1.0).u32(0).raw({1, 2, 3}).b, {1.0, 0.5}},
  };
  for (const Case& c : cases) {
    set(0.5, 0.5);
    EXPECT_FALSE(load(Manager(registry.get()), c.data)) << c.name;
    EXPECT_EQ(values(), c.want) << c.name;
  }
}

TEST_F(ManagerTest, CustomBlockWithoutLoaderStillAppliesValues) {
  const std::vector<std::vector<uint8_t>> streams = {
      Bytes().header(2, 2).entry(1, 0.25).entry(2, 0.75).block({1, 2, 3}).b,
      Bytes().header(2, 2).entry(1, 0.25).entry(2, 0.75).u32(0xFFFFFFFF).u64(0).b,
      Bytes().header(1, 2).entry(1, 0.25).entry(2, 0.75).u32(1).raw({1, 2, 3}).b,
  };
  for (const auto& s : streams) {
    set(0.5, 0.5);
    EXPECT_EQ(load(Manager(registry.get()), s), ErrNoCustomLoader);
    EXPECT_EQ(values(), (std::pair<double, double>{0.25, 0.75}));
  }
  EXPECT_EQ(ErrNoCustomLoader.Text(), "state contains custom data but no custom load function is registered");
}

TEST_F(ManagerTest, PartialLoaderLeavesStreamAfterBlock) {
  const auto data = Bytes().header(2, 0).block({1, 2, 3, 4, 5}).raw({0xAA, 0xBB}).b;
  Manager m(registry.get());
  m.SetCustomLoadFunc([](Reader& r) {
    std::array<uint8_t, 2> b;
    return ReadFull(r, b);
  });
  MemoryReader r(data);
  EXPECT_FALSE(m.Load(r));
  EXPECT_EQ(r.Remaining(), 2u);
}

TEST_F(ManagerTest, LoaderSeesOnlyItsBlock) {
  const auto data = Bytes().header(2, 0).block({1, 2, 3}).raw({0xAA}).b;
  Manager m(registry.get());
  size_t seen = 0;
  m.SetCustomLoadFunc([&](Reader& r) {
    std::array<uint8_t, 16> b;
    auto n = r.Read(b);
    seen = n ? *n : 99;
    return Error();
  });
  EXPECT_FALSE(load(m, data));
  EXPECT_EQ(seen, 3u);
}

TEST_F(ManagerTest, Version1LoaderGetsEverythingAfterTheMarker) {
  const auto data = Bytes().header(1, 1).entry(2, 0.25).u32(1).raw({7, 8, 9, 10}).b;
  Manager m(registry.get());
  std::vector<uint8_t> got;
  m.SetCustomLoadFunc([&](Reader& r) {
    std::array<uint8_t, 16> b;
    for (;;) {
      auto n = r.Read(b);
      if (!n || *n == 0) return Error();
      got.insert(got.end(), b.begin(), b.begin() + long(*n));
    }
  });
  EXPECT_FALSE(load(m, data));
  EXPECT_EQ(got, (std::vector<uint8_t>{7, 8, 9, 10}));
  EXPECT_EQ(values().second, 0.25);
}

// Hosts hand over whatever their projects hold. No input may crash the load, change a value
// when it fails (other than through a stream that merely lacks a loader), or make the load
// allocate more than a small multiple of the input.
TEST_F(ManagerTest, HostileBytes) {
  const auto valid = Bytes().header(2, 3).entry(1, 0.25).entry(2, 0.75).entry(5, 0.5).block({1, 2, 3, 4, 5, 6, 7, 8}).b;
  const auto valid1 = Bytes().header(1, 2).entry(1, 0.25).entry(2, 0.75).u32(1).raw({1, 2, 3}).b;
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::vector<std::vector<uint8_t>> inputs;
  for (const auto* v : {&valid, &valid1}) {
    for (size_t n = 0; n <= v->size(); ++n) inputs.emplace_back(v->begin(), v->begin() + long(n));
  }
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> s = (i % 2 == 0) ? valid : valid1;
    const int flips = 1 + int(next() % 4);
    for (int f = 0; f < flips; ++f) s[next() % s.size()] = uint8_t(next());
    if (next() % 3 == 0) s.resize(next() % (s.size() + 1));
    inputs.push_back(std::move(s));
  }
  for (int i = 0; i < 500; ++i) {
    std::vector<uint8_t> s(next() % 64);
    for (auto& b : s) b = uint8_t(next());
    if (s.size() >= 6 && next() % 2 == 0) std::copy_n("NUVREL", 6, s.begin());
    inputs.push_back(std::move(s));
  }

  for (bool withLoader : {false, true}) {
    Manager m(registry.get());
    if (withLoader) {
      m.SetCustomLoadFunc([](Reader& r) -> Error {
        std::array<uint8_t, 4> b;
        if (Error err = ReadFull(r, b)) return err;
        return b[0] == 1 ? Error() : errBoom;
      });
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
      set(0.5, 0.5);
      MemoryReader r(inputs[i]);
      testsupport::AllocationGuard guard;
      Error err = m.Load(r);
      guard.Stop();
      EXPECT_LE(guard.Bytes(), 4096u + 32 * inputs[i].size()) << "input " << i;
      if (err && err != ErrNoCustomLoader) {
        ASSERT_EQ(values(), (std::pair<double, double>{0.5, 0.5})) << "input " << i << ": " << err.Text();
      }
      if (err == ErrNoCustomLoader) {
        EXPECT_FALSE(withLoader);
      }
    }
  }
}

}  // namespace
}  // namespace nuvrel::state
