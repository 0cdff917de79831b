#pragma once
// What an instance tells its host, whichever format the host speaks: each wrapper implements it
// with its own host calls.
#include <cstdint>

#include "framework/errors/errors.h"

namespace nuvrel::runtime {

class HostNotices {
 public:
  virtual ~HostNotices() = default;
  // [main thread] Values moved without the host setting them (a program switch from the
  // controller): the host reads every value again. Never from the audio thread.
  virtual void ValuesChanged() = 0;
  // [UI thread] An editor's gesture on parameter id: begun, a value the parameter now holds,
  // ended.
  virtual void EditBegun(uint32_t id) = 0;
  virtual void EditPerformed(uint32_t id, double normalized) = 0;
  virtual void EditEnded(uint32_t id) = 0;
  // [UI thread] The editor changed something the host's document keeps; ErrNotImplemented when
  // the host offers no way to say so.
  virtual errors::Error MarkDirty() = 0;
  // [main thread] The processor's latency changed.
  virtual void LatencyChanged() = 0;
  // [main thread] The factory programs' names changed.
  virtual void ProgramNamesChanged(int32_t listID) = 0;
};

}  // namespace nuvrel::runtime
