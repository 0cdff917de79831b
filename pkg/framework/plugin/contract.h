#pragma once
// What the bridge knows of a plug-in: a Plugin that describes itself and creates processors, the
// mandatory Processor, and optional capabilities the bridge discovers with dynamic_cast.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pkg/errors/errors.h"
#include "pkg/framework/bus/bus.h"
#include "pkg/framework/param/param.h"
#include "pkg/framework/plugin/info.h"

namespace nuvrel::process {
struct Context;
}
namespace nuvrel::state {
class Reader;
class Writer;
}  // namespace nuvrel::state

namespace nuvrel::plugin {

using errors::Error;

using framework::Info;

class Processor {
 public:
  virtual ~Processor() = default;
  // None (nullptr) means the plug-in has no buses. The bridge keeps a copy; copies share
  // their activation flags.
  virtual const bus::Configuration* GetBuses() = 0;
  virtual int32_t GetLatencySamples() = 0;
  // The same registry for the processor's whole life.
  virtual param::Registry& GetParameters() = 0;
  virtual int32_t GetTailSamples() = 0;
  virtual Error Initialize(double sampleRate, int32_t maxBlockSize) = 0;
  virtual void ProcessAudio(process::Context& ctx) = 0;
  virtual Error SetActive(bool active) = 0;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // A fresh processor for one instance, or none.
  virtual std::unique_ptr<Processor> CreateProcessor() = 0;
  virtual Info GetInfo() = 0;
};

struct FactoryProgramList {
  int32_t ID = 0;
  std::string Name;
  uint32_t ParameterID = 0;
  std::vector<std::string> Names;
  int32_t DefaultIndex = 0;
};

// Optional capabilities. A processor implements one by also deriving from it.
class StatefulProcessor {
 public:
  virtual ~StatefulProcessor() = default;
  virtual Error LoadCustomState(state::Reader& r) = 0;
  virtual Error SaveCustomState(state::Writer& w) = 0;
};

class FactoryProgramProvider {
 public:
  virtual ~FactoryProgramProvider() = default;
  virtual void ApplyFactoryProgram(int32_t index) = 0;
  virtual FactoryProgramList FactoryPrograms() = 0;
};

// Together with FactoryProgramProvider.
class ProgramListChangeProcessor {
 public:
  virtual ~ProgramListChangeProcessor() = default;
  virtual void SetProgramListChangeNotifier(std::function<void()> notify) = 0;
};

// The two hooks of a host's parameter change: the bridge has already stored `normalized`
// (clamped to 0..1); `previous` is the value it replaced, so a processor can tell a host writing
// back the value a parameter already holds from a real change.
class ControllerParameterProcessor {
 public:
  virtual ~ControllerParameterProcessor() = default;
  // From setParamNormalized and the editor's edits.
  virtual void ControllerParameterChanged(uint32_t id, double normalized, double previous) = 0;
};

class AutomationParameterProcessor {
 public:
  virtual ~AutomationParameterProcessor() = default;
  // From the changes of a process call, at their sample.
  virtual void AutomationParameterChanged(uint32_t id, double normalized, double previous) = 0;
};

class LatencyChangeProcessor {
 public:
  virtual ~LatencyChangeProcessor() = default;
  virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

class MIDIControllerMapper {
 public:
  virtual ~MIDIControllerMapper() = default;
  // (parameter ID, found)
  virtual std::pair<uint32_t, bool> MIDIControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller) = 0;
};

class OutputEventCapacityProvider {
 public:
  virtual ~OutputEventCapacityProvider() = default;
  virtual int OutputEventCapacity(int32_t maxBlockSize) = 0;
};

class ProcessingStateProcessor {
 public:
  virtual ~ProcessingStateProcessor() = default;
  virtual Error SetProcessing(bool on) = 0;
};

class TerminatingProcessor {
 public:
  virtual ~TerminatingProcessor() = default;
  virtual Error Terminate() = 0;
};

class EditorContext;
class EditorView;

class EditorProvider {
 public:
  virtual ~EditorProvider() = default;
  // None means the class has no editor of its own.
  virtual std::unique_ptr<EditorView> CreateEditor(EditorContext& ctx) = 0;
};

class EditorStateProvider {
 public:
  virtual ~EditorStateProvider() = default;
  virtual Error LoadEditorState(state::Reader& r) = 0;
  virtual Error SaveEditorState(state::Writer& w) = 0;
};

}  // namespace nuvrel::plugin
