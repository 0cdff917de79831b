#include "framework/plugin/editor.h"

#include <cmath>

namespace nuvrel::plugin {

std::pair<double, bool> EditorContext::Normalized(uint32_t id) const {
  return normalized ? normalized(id) : std::pair<double, bool>{0, false};
}

Error EditorContext::BeginEdit(uint32_t id) const { return beginEdit ? beginEdit(id) : errors::ErrNotImplemented; }

Error EditorContext::PerformEdit(uint32_t id, double value) const {
  if (!std::isfinite(value)) return errors::ErrInvalidArgument;
  return performEdit ? performEdit(id, value) : errors::ErrNotImplemented;
}

Error EditorContext::EndEdit(uint32_t id) const { return endEdit ? endEdit(id) : errors::ErrNotImplemented; }

Error EditorContext::RequestResize(EditorSize size) const { return resize ? resize(size) : errors::ErrNotImplemented; }

errors::Result<TimerStop> EditorContext::StartTimer(std::chrono::nanoseconds interval,
                                                    std::function<void()> tick) const {
  if (!startTimer) return errors::Fail(errors::ErrNotImplemented);
  return startTimer(interval, std::move(tick));
}

Error EditorContext::MarkDirty() const { return markDirty ? markDirty() : errors::ErrNotImplemented; }

}  // namespace nuvrel::plugin
