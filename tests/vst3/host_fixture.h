#pragma once
// Loads a built bundle once per test binary through the reference host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/testmodule/editor.h"
#include "tests/testmodule/journal.h"
#include "tools/vst3host/refhost.h"

namespace nuvrel::hosttest {

namespace rh = nuvrel::refhost;
namespace sb = Steinberg;
namespace sv = Steinberg::Vst;

inline std::unique_ptr<rh::Module> loadBundle(const std::string& bundle) {
  auto m = rh::Module::Load(rh::BundleBinary(bundle));
  if (!m) ADD_FAILURE() << m.error().Text();
  return m ? std::move(*m) : nullptr;
}

inline testmodule::Journal& journalOf(const rh::Module& m) {
  auto f = reinterpret_cast<testmodule::JournalFunc>(dlsym(m.Handle(), testmodule::journalExport));
  return *f();
}

inline testmodule::EditorJournal& editorJournalOf(const rh::Module& m) {
  auto f = reinterpret_cast<testmodule::EditorJournalFunc>(dlsym(m.Handle(), testmodule::editorJournalExport));
  return *f();
}

// One command to the test module's editor, as if the editor made the call itself.
inline testmodule::EditorAnswer editorCommand(const rh::Module& m, const testmodule::EditorCommand& c) {
  auto f = reinterpret_cast<testmodule::EditorCommandFunc>(dlsym(m.Handle(), testmodule::editorCommandExport));
  testmodule::EditorAnswer a{};
  f(&c, &a);
  return a;
}

// Fresh journal: only what the next calls record.
inline void resetJournal(testmodule::Journal& j) {
  j = {};
  j.extraNoteOffset = -1;
}

// One loaded bundle shared by the tests of a suite.
struct testBundle {
  static constexpr const char* path = NUVREL_TEST_BUNDLE;
};
struct productBundle {
  static constexpr const char* path = NUVREL_BUNDLE;
};

template <class Bundle>
class BundleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { module = loadBundle(Bundle::path).release(); }
  static void TearDownTestSuite() {
    delete module;
    module = nullptr;
  }
  void SetUp() override { ASSERT_NE(module, nullptr); }
  static inline rh::Module* module = nullptr;

  // An instance of the named class; an empty one, with the failure recorded, if none is made.
  static rh::Instance create(const char* name) {
    auto i = module->CreateInstance(name);
    EXPECT_TRUE(i.has_value()) << name << ": " << (i ? "" : i.error().Text());
    return i ? std::move(*i) : rh::Instance{};
  }
  // Initialized, set up, active and processing.
  static rh::Instance started(const char* name, sb::int32 block = 512, double rate = 48000) {
    rh::Instance i = create(name);
    if (i.component) {
      const rh::Error err = i.Start(rate, block);
      EXPECT_FALSE(err) << name << ": " << (err ? err.Text() : "");
    }
    return i;
  }
};

// The test bundle, with its journal emptied before each test.
class JournalTest : public BundleTest<testBundle> {
 protected:
  void SetUp() override {
    ASSERT_NE(module, nullptr);
    resetJournal(journal());
  }
  static testmodule::Journal& journal() { return journalOf(*module); }
};

// Standard error captured around a few calls.
struct stderrCapture {
  stderrCapture() { testing::internal::CaptureStderr(); }
  std::string Text() { return testing::internal::GetCapturedStderr(); }
};

}  // namespace nuvrel::hosttest
