#pragma once
// What a format's wrapper knows of a plug-in: a Plugin that describes itself and creates
// processors (and, optionally, their editors), the mandatory Processor, and optional capabilities
// the wrapper discovers with dynamic_cast.
//
// Each method says the host thread it is called on. The main thread runs lifecycle, setup,
// controller and state calls; the audio thread runs process; the UI thread runs the editor (on
// most hosts it is the main thread). The wrapper never calls a processor's main-thread methods
// while a process call is running on the audio thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/bus/bus.h"
#include "framework/errors/errors.h"
#include "framework/param/param.h"
#include "framework/plugin/info.h"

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
  // [main thread] None (nullptr) means the plug-in has no buses. The runtime keeps a copy;
  // copies share their activation flags.
  virtual const bus::Configuration* GetBuses() = 0;
  // [main thread]
  virtual int32_t GetLatencySamples() = 0;
  // [any thread] The same registry for the processor's whole life.
  virtual param::Registry& GetParameters() = 0;
  // [main thread]
  virtual int32_t GetTailSamples() = 0;
  // [main thread] At initialization and at every processing setup.
  virtual Error Initialize(double sampleRate, int32_t maxBlockSize) = 0;
  // [audio thread] Once per block, or per sample-accurate piece of one.
  virtual void ProcessAudio(process::Context& ctx) = 0;
  // [main thread]
  virtual Error SetActive(bool active) = 0;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  // [main thread] A fresh processor for one instance, or none.
  virtual std::unique_ptr<Processor> CreateProcessor() = 0;
  // [main thread] Once, when the module registers its classes.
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
  // [main thread]
  virtual Error LoadCustomState(state::Reader& r) = 0;
  // [main thread]
  virtual Error SaveCustomState(state::Writer& w) = 0;
};

class FactoryProgramProvider {
 public:
  virtual ~FactoryProgramProvider() = default;
  // [audio thread] at the start of a block or at a program change's sample; [main thread] when
  // the host chooses a program through the controller. Never on both at once.
  virtual void ApplyFactoryProgram(int32_t index) = 0;
  // [main thread]
  virtual FactoryProgramList FactoryPrograms() = 0;
};

// Together with FactoryProgramProvider.
class ProgramListChangeProcessor {
 public:
  virtual ~ProgramListChangeProcessor() = default;
  // [main thread] Once, at instance creation; call notify on the main thread.
  virtual void SetProgramListChangeNotifier(std::function<void()> notify) = 0;
};

// The two hooks of a host's parameter change: the runtime has already stored `normalized`
// (clamped to 0..1); `previous` is the value it replaced, so a processor can tell a host writing
// back the value a parameter already holds from a real change.
class ControllerParameterProcessor {
 public:
  virtual ~ControllerParameterProcessor() = default;
  // [main thread] from setParamNormalized; [UI thread] from the editor's edits.
  virtual void ControllerParameterChanged(uint32_t id, double normalized, double previous) = 0;
};

class AutomationParameterProcessor {
 public:
  virtual ~AutomationParameterProcessor() = default;
  // [audio thread] From the changes of a process call, at their sample.
  virtual void AutomationParameterChanged(uint32_t id, double normalized, double previous) = 0;
};

class LatencyChangeProcessor {
 public:
  virtual ~LatencyChangeProcessor() = default;
  // [main thread] Once, at instance creation; call notify on the main thread.
  virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

class MIDIControllerMapper {
 public:
  virtual ~MIDIControllerMapper() = default;
  // [main thread] (parameter ID, found)
  virtual std::pair<uint32_t, bool> MIDIControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller) = 0;
};

class OutputEventCapacityProvider {
 public:
  virtual ~OutputEventCapacityProvider() = default;
  // [main thread] At processing setup.
  virtual int OutputEventCapacity(int32_t maxBlockSize) = 0;
};

class TransportReader {
 public:
  virtual ~TransportReader() = default;
  // [main thread] Between initialization and activation: the process::TransportField groups
  // ProcessAudio reads. A processor without this capability reads none of the transport.
  virtual uint32_t TransportFields() = 0;
};

class ProcessingStateProcessor {
 public:
  virtual ~ProcessingStateProcessor() = default;
  // [main thread]
  virtual Error SetProcessing(bool on) = 0;
};

class TerminatingProcessor {
 public:
  virtual ~TerminatingProcessor() = default;
  // [main thread]
  virtual Error Terminate() = 0;
};

class EditorContext;
class EditorView;

// Optional for a Plugin: the class's editor, which the class creates for one of its processors.
// The processor never knows its editor, so that the engine builds without any UI.
class EditorPlugin {
 public:
  virtual ~EditorPlugin() = default;
  // [main thread] From the host's request for a view of processor p, made by this class. None
  // means the class has no editor of its own. ctx outlives the editor.
  virtual std::unique_ptr<EditorView> CreateEditor(Processor& p, EditorContext& ctx) = 0;
};

class EditorStateProvider {
 public:
  virtual ~EditorStateProvider() = default;
  // [main thread]
  virtual Error LoadEditorState(state::Reader& r) = 0;
  // [main thread]
  virtual Error SaveEditorState(state::Writer& w) = 0;
};

}  // namespace nuvrel::plugin
