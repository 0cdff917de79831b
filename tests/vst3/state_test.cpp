// The product's state through host streams: round trips of values, program slots and edit bits
// for every class, the controller's view of the same state, and streams that fail or lie.
#include <functional>
#include <random>
#include <string>

#include "tests/vst3/product_fixture.h"

namespace nuvrel::hosttest {
namespace {

class StateTest : public ProductTest {
 protected:
  // Values away from the defaults; editions with programs leave each slot different and end on
  // program 1 with live values that no slot holds yet.
  static void edit(rh::Instance& i, const Edition& e) {
    auto* c = i.controller.Get();
    if (!e.programs) {
      c->setParamNormalized(0, 0.4);
      c->setParamNormalized(3, 0.6);
      return;
    }
    c->setParamNormalized(0, 0.3);
    c->setParamNormalized(programID, 0.5);
    c->setParamNormalized(2, 0.7);
    c->setParamNormalized(3, 0.2);
    c->setParamNormalized(programID, 1.0);
    c->setParamNormalized(1, 0.5);
    c->setParamNormalized(programID, 0.5);
    c->setParamNormalized(0, 0.9);
  }

  // The effect's own block at the end of its state: the program bank, or the edit bits.
  static size_t customBlockSize(const Edition& e) { return e.programs ? 100 : 2; }

  static std::vector<uint8_t> saved(rh::Instance& i) {
    auto s = i.GetState();
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().Text());
    return s ? *s : std::vector<uint8_t>{};
  }

  // The same sine through both instances, from their current filter states.
  static void expectSameOutput(rh::Instance& a, rh::Instance& b) {
    rh::ProcessBuffers ba(512), bb(512);
    fillSine(ba, 0.8, 220, 48000);
    fillSine(bb, 0.8, 220, 48000);
    ASSERT_EQ(a.Process(ba), sb::kResultOk);
    ASSERT_EQ(b.Process(bb), sb::kResultOk);
    EXPECT_EQ(outputs(ba), outputs(bb));
  }

  // The three host calls that load a state from a stream. The controller's copy of the
  // component state brings the values only: the component side loads the effect's own block.
  struct entry {
    const char* name;
    std::function<sb::tresult(rh::Instance&, sb::IBStream*)> load;
    bool ownBlock;
  };
  static inline const entry entries[] = {
      {"IComponent::setState", [](rh::Instance& i, sb::IBStream* s) { return i.component->setState(s); }, true},
      {"setComponentState", [](rh::Instance& i, sb::IBStream* s) { return i.controller->setComponentState(s); },
       false},
      {"IEditController::setState", [](rh::Instance& i, sb::IBStream* s) { return i.controller->setState(s); },
       true},
  };
};

TEST_F(StateTest, RoundTripIntoAFreshInstance) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance a = prepared(e);
    edit(a, e);
    const auto bytes = saved(a);
    rh::Instance b = prepared(e);
    if (!e.programs) b.controller->setParamNormalized(1, 0.0);  // an edit bit the state clears again
    ASSERT_FALSE(b.SetState(bytes));
    EXPECT_EQ(values(b), values(a));
    EXPECT_EQ(saved(b), bytes);

    if (e.programs) {
      // The slots come back: every program shows the same values in both.
      for (double program : {0.0, 1.0, 0.5, 0.0, 1.0}) {
        a.controller->setParamNormalized(programID, program);
        b.controller->setParamNormalized(programID, program);
        EXPECT_EQ(values(b), values(a)) << "program " << program;
      }
      a.controller->setParamNormalized(programID, 0.0);
      b.controller->setParamNormalized(programID, 0.0);
      EXPECT_NEAR(a.controller->getParamNormalized(0), 0.3, 1e-6) << "slot 0 kept its frequency";
    } else {
      // Untouched controls stay untouched: same texts and the same sound.
      for (rh::Instance* i : {&a, &b}) {
        EXPECT_EQ(i->ParamString(0, 0.0).value_or(""), "20");
        EXPECT_EQ(i->ParamString(1, 0.0).value_or(""), "0");
      }
    }
    run(a);
    run(b);
    expectSameOutput(a, b);
  }
}

TEST_F(StateTest, ControllerStateIsTheComponentState) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance a = prepared(e);
    edit(a, e);
    const auto bytes = saved(a);
    auto controllerBytes = a.GetControllerState();
    ASSERT_TRUE(controllerBytes.has_value());
    EXPECT_EQ(*controllerBytes, bytes);

    for (const entry& en : entries) {
      rh::Instance b = prepared(e);
      const auto fresh = saved(b);
      auto stream = rh::Make<rh::MemoryStream>(bytes);
      ASSERT_EQ(en.load(b, stream.Get()), sb::kResultOk) << en.name;
      EXPECT_EQ(values(b), values(a)) << en.name;
      const auto got = saved(b);
      const size_t block = customBlockSize(e);
      EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end() - std::ptrdiff_t(block)),
                std::vector<uint8_t>(bytes.begin(), bytes.end() - std::ptrdiff_t(block)))
          << en.name;
      const auto& blockFrom = en.ownBlock ? bytes : fresh;
      EXPECT_EQ(std::vector<uint8_t>(got.end() - std::ptrdiff_t(block), got.end()),
                std::vector<uint8_t>(blockFrom.end() - std::ptrdiff_t(block), blockFrom.end()))
          << en.name;
    }
  }
}

TEST_F(StateTest, HostileStreamsChangeNothing) {
  struct hostile {
    std::string name;
    std::function<void(rh::MemoryStream&, const std::vector<uint8_t>& valid)> make;
  };
  std::vector<hostile> cases = {
      {"empty", [](rh::MemoryStream& s, const auto&) { s.SetBytes({}); }},
      {"positioned at its end",
       [](rh::MemoryStream& s, const auto& v) {
         s.SetBytes(v);
         s.SetPosition(sb::int64(v.size()));
       }},
      {"read error",
       [](rh::MemoryStream& s, const auto& v) {
         s.SetBytes(v);
         s.faults.readResult = sb::kResultFalse;
       }},
      {"read error, unseekable",
       [](rh::MemoryStream& s, const auto& v) {
         s.SetBytes(v);
         s.faults.readResult = sb::kInternalError;
         s.faults.seekResult = sb::kResultFalse;
       }},
      {"negative read count",
       [](rh::MemoryStream& s, const auto& v) {
         s.SetBytes(v);
         s.faults.reportedReadCount = -1;
       }},
      {"longer than 256 MiB",
       [](rh::MemoryStream& s, const auto& v) {
         s.SetBytes(v);
         s.faults.reportedEnd = 268435456 + 1;
       }},
      {"wrong magic",
       [](rh::MemoryStream& s, auto v) {
         v[0] ^= 0xFF;
         s.SetBytes(v);
       }},
  };
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    cases.push_back({"random bytes " + std::to_string(seed), [seed](rh::MemoryStream& s, const auto& v) {
                       std::mt19937 rng(seed);
                       std::vector<uint8_t> junk(seed % 2 ? v.size() : size_t(seed) * 37);
                       for (auto& b : junk) b = uint8_t(rng());
                       s.SetBytes(junk);
                     }});
  }
  for (const Edition& e : editions) {
    rh::Instance source = prepared(e);
    edit(source, e);
    const auto valid = saved(source);
    std::vector<hostile> all = cases;
    for (size_t n = 0; n < valid.size(); ++n) {
      if (n == valid.size() - customBlockSize(e)) continue;  // StateCutBeforeItsCustomBlock
      all.push_back({"truncated to " + std::to_string(n) + " of " + std::to_string(valid.size()),
                     [n](rh::MemoryStream& s, const auto& v) {
                       s.SetBytes(std::vector<uint8_t>(v.begin(), v.begin() + std::ptrdiff_t(n)));
                     }});
    }
    rh::Instance target = prepared(e);
    target.controller->setParamNormalized(2, 0.9);
    const auto before = saved(target);
    ASSERT_NE(before, valid);
    for (const hostile& h : all) {
      for (const entry& en : entries) {
        auto stream = rh::Make<rh::MemoryStream>();
        h.make(*stream, valid);
        EXPECT_EQ(en.load(target, stream.Get()), sb::kResultFalse) << e.name << ", " << h.name << ", " << en.name;
        EXPECT_EQ(saved(target), before) << e.name << ", " << h.name << ", " << en.name;
        if (saved(target) != before) {
          ASSERT_FALSE(target.SetState(before));  // keeps the later cases apart
        }
      }
    }
    for (const entry& en : entries) EXPECT_EQ(en.load(target, nullptr), sb::kResultFalse) << en.name;
  }
}

// A stream that ends right after the custom block's length field is as truncated as any other:
// the block it announces never arrives.
TEST_F(StateTest, StateCutBeforeItsCustomBlock) {
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.name);
    rh::Instance source = prepared(e);
    edit(source, e);
    auto cut = saved(source);
    cut.resize(cut.size() - customBlockSize(e));
    rh::Instance target = prepared(e);
    const auto before = saved(target);
    EXPECT_TRUE(bool(target.SetState(cut))) << "the truncated state was accepted";
    EXPECT_EQ(saved(target), before);
    if (!e.programs) {
      // Accepting it clears every edit bit, which silences both bands.
      run(target);
      rh::ProcessBuffers b(256);
      fillSine(b, 0.8, 220, 48000);
      ASSERT_EQ(target.Process(b), sb::kResultOk);
      EXPECT_NE(outputs(b), std::vector<float>(512, 0.0f));
    }
  }
}

TEST_F(StateTest, StreamsThatCannotSeek) {
  struct quirk {
    const char* name;
    std::function<void(rh::MemoryStream&)> set;
  };
  const quirk quirks[] = {
      {"seek fails", [](rh::MemoryStream& s) { s.faults.seekResult = sb::kResultFalse; }},
      {"tell fails", [](rh::MemoryStream& s) { s.faults.tellResult = sb::kInternalError; }},
      {"both fail",
       [](rh::MemoryStream& s) {
         s.faults.seekResult = sb::kNotImplemented;
         s.faults.tellResult = sb::kNotImplemented;
       }},
      {"short reads", [](rh::MemoryStream& s) { s.faults.maxRead = 5; }},
  };
  for (const Edition& e : editions) {
    rh::Instance source = prepared(e);
    edit(source, e);
    const auto valid = saved(source);
    for (const quirk& q : quirks) {
      rh::Instance target = prepared(e);
      auto stream = rh::Make<rh::MemoryStream>(valid);
      q.set(*stream);
      EXPECT_EQ(target.component->setState(stream.Get()), sb::kResultOk) << e.name << ", " << q.name;
      EXPECT_EQ(saved(target), valid) << e.name << ", " << q.name;
      EXPECT_EQ(values(target), values(source)) << e.name << ", " << q.name;
    }
  }
}

TEST_F(StateTest, SavingIntoFailingStreams) {
  for (const Edition& e : editions) {
    rh::Instance inst = prepared(e);
    EXPECT_EQ(inst.component->getState(nullptr), sb::kResultFalse) << e.name;
    EXPECT_EQ(inst.controller->getState(nullptr), sb::kResultFalse) << e.name;
    auto refusing = rh::Make<rh::MemoryStream>();
    refusing->faults.writeResult = sb::kResultFalse;
    EXPECT_EQ(inst.component->getState(refusing.Get()), sb::kResultFalse) << e.name;
    auto shortWrites = rh::Make<rh::MemoryStream>();
    shortWrites->faults.maxWrite = 10;
    EXPECT_EQ(inst.component->getState(shortWrites.Get()), sb::kResultFalse) << e.name;
  }
}

}  // namespace
}  // namespace nuvrel::hosttest
