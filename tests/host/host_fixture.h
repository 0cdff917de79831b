#pragma once
// Loads a built bundle once per test binary through the reference host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/refhost/refhost.h"
#include "tests/testmodule/journal.h"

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

// Fresh journal: only what the next calls record.
inline void resetJournal(testmodule::Journal& j) {
  j = {};
  j.extraNoteOffset = -1;
}

// Standard error captured around a few calls.
struct stderrCapture {
  stderrCapture() { testing::internal::CaptureStderr(); }
  std::string Text() { return testing::internal::GetCapturedStderr(); }
};

}  // namespace nuvrel::hosttest
