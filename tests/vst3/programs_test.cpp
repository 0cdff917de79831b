// Program selection of the product as a host drives it: at once from the controller, whether
// processing runs or not, and exactly at the sample of a host's program change in a block.
#include <functional>
#include <string>

#include "tests/vst3/product_fixture.h"

namespace nuvrel::hosttest {
namespace {

constexpr sb::int32 blockSize = 256;
constexpr sb::int32 switchAt = 100;

class ProgramsTest : public ProductTest {
 protected:
  static inline const Edition* programEditions[] = {&editions[0], &editions[1]};

  // Program 0 drives both bands fully; programs 1 and 2 keep the defaults, so the two sound
  // different while their filters, and so the band signals, stay the same.
  static rh::Instance drivenProgram0(const Edition& e, double program = 0) {
    rh::Instance i = prepared(e, blockSize);
    i.controller->setParamNormalized(2, 1.0);
    i.controller->setParamNormalized(3, 1.0);
    i.controller->setParamNormalized(programID, program);
    run(i);
    return i;
  }

  static std::vector<float> render(rh::Instance& i, std::function<void(rh::ProcessBuffers&)> changes = {}) {
    rh::ProcessBuffers b(blockSize);
    fillSine(b, 0.8, 220, 48000);
    if (changes) changes(b);
    EXPECT_EQ(i.Process(b), sb::kResultOk);
    EXPECT_TRUE(finiteOutputs(b));
    return outputs(b);
  }

  // Both channels' samples [from, to).
  static std::vector<float> range(const std::vector<float>& out, size_t from, size_t to) {
    std::vector<float> r(out.begin() + std::ptrdiff_t(from), out.begin() + std::ptrdiff_t(to));
    r.insert(r.end(), out.begin() + std::ptrdiff_t(blockSize + from), out.begin() + std::ptrdiff_t(blockSize + to));
    return r;
  }
};

TEST_F(ProgramsTest, SwitchWhileStoppedAppliesAtOnce) {
  for (const Edition* e : programEditions) {
    SCOPED_TRACE(e->name);
    rh::Instance i = prepared(*e);
    auto* c = i.controller.Get();
    c->setParamNormalized(2, 0.8);
    ASSERT_EQ(c->setParamNormalized(programID, 0.5), sb::kResultOk);
    EXPECT_EQ(c->getParamNormalized(programID), 0.5);
    EXPECT_DOUBLE_EQ(c->getParamNormalized(2), 0.1) << "program 1 starts at the defaults";
    ASSERT_EQ(c->setParamNormalized(programID, 0.0), sb::kResultOk);
    EXPECT_NEAR(c->getParamNormalized(2), 0.8, 1e-6) << "program 0 kept its value";

    // Choosing the program already shown changes nothing.
    c->setParamNormalized(2, 0.6);
    ASSERT_EQ(c->setParamNormalized(programID, 0.1), sb::kResultOk);
    EXPECT_NEAR(c->getParamNormalized(2), 0.6, 1e-6);

    // Stopped again after running: immediate once more.
    run(i);
    ASSERT_EQ(i.processor->setProcessing(false), sb::kResultOk);
    ASSERT_EQ(c->setParamNormalized(programID, 1.0), sb::kResultOk);
    EXPECT_EQ(c->getParamNormalized(programID), 1.0);
    EXPECT_DOUBLE_EQ(c->getParamNormalized(2), 0.1);
  }
}

TEST_F(ProgramsTest, SwitchWhileRunningAppliesAtOnce) {
  for (const Edition* e : programEditions) {
    SCOPED_TRACE(e->name);
    rh::Instance i = started(*e, blockSize);
    auto* c = i.controller.Get();
    c->setParamNormalized(2, 0.8);
    ASSERT_EQ(c->setParamNormalized(programID, 0.5), sb::kResultOk);
    EXPECT_EQ(c->getParamNormalized(programID), 0.5);
    EXPECT_DOUBLE_EQ(c->getParamNormalized(2), 0.1);
    render(i);
    EXPECT_EQ(c->getParamNormalized(programID), 0.5);
    EXPECT_DOUBLE_EQ(c->getParamNormalized(2), 0.1);
  }
}

TEST_F(ProgramsTest, SwitchLandsOnItsSample) {
  struct switchCase {
    const char* name;
    bool controller;        // the controller selected program 1 while processing ran
    bool blockChange;       // the block carries a change to program 1 at switchAt
    bool program1Before;    // samples before switchAt sound like program 1
  };
  const switchCase cases[] = {
      {"host change", false, true, false},
      {"the controller's choice, and the block carries the same change", true, true, true},
      {"the controller's choice, block without changes", true, false, true},
  };
  for (const Edition* e : programEditions) {
    rh::Instance program0 = drivenProgram0(*e);
    rh::Instance program1 = drivenProgram0(*e, 0.5);
    const auto want0 = render(program0);
    const auto want1 = render(program1);
    ASSERT_NE(range(want0, 0, switchAt), range(want1, 0, switchAt));
    ASSERT_NE(range(want0, switchAt, blockSize), range(want1, switchAt, blockSize));
    for (const switchCase& c : cases) {
      SCOPED_TRACE(std::string(e->name) + ", " + c.name);
      rh::Instance i = drivenProgram0(*e);
      if (c.controller) {
        ASSERT_EQ(i.controller->setParamNormalized(programID, 0.5), sb::kResultOk);
      }
      const auto got = render(i, [&](rh::ProcessBuffers& b) {
        if (c.blockChange) b.InputChanges().Add(programID, switchAt, 0.5);
      });
      EXPECT_EQ(range(got, 0, switchAt), range(c.program1Before ? want1 : want0, 0, switchAt));
      EXPECT_EQ(range(got, switchAt, blockSize), range(want1, switchAt, blockSize));
      EXPECT_EQ(i.controller->getParamNormalized(programID), 0.5);
      // The slot left behind kept the full drive.
      render(i, [](rh::ProcessBuffers& b) { b.InputChanges().Add(programID, 0, 0.0); });
      EXPECT_NEAR(i.controller->getParamNormalized(2), 1.0, 1e-9);
    }
  }
}

TEST_F(ProgramsTest, BlockChangesAfterAControllerSelection) {
  for (const Edition* e : programEditions) {
    SCOPED_TRACE(e->name);
    rh::Instance i = drivenProgram0(*e);
    auto* c = i.controller.Get();
    // The block's own switch to program 2 comes after the controller's choice of program 1.
    ASSERT_EQ(c->setParamNormalized(programID, 0.5), sb::kResultOk);
    render(i, [](rh::ProcessBuffers& b) { b.InputChanges().Add(programID, 50, 1.0); });
    EXPECT_EQ(c->getParamNormalized(programID), 1.0);
    render(i);
    EXPECT_EQ(c->getParamNormalized(programID), 1.0);

    // A program switch goes before the other changes of its sample: the new drive lands in the
    // new program.
    render(i, [](rh::ProcessBuffers& b) { b.InputChanges().Add(2, 10, 0.25).Add(programID, 10, 0.0); });
    EXPECT_NEAR(c->getParamNormalized(2), 0.25, 1e-6);
    render(i, [](rh::ProcessBuffers& b) { b.InputChanges().Add(programID, 0, 0.5); });
    EXPECT_DOUBLE_EQ(c->getParamNormalized(2), 0.1);
    render(i, [](rh::ProcessBuffers& b) { b.InputChanges().Add(programID, 0, 0.0); });
    EXPECT_NEAR(c->getParamNormalized(2), 0.25, 1e-6);
  }
}

}  // namespace
}  // namespace nuvrel::hosttest
