#pragma once
// A small VST3 host for tests and tools, written against the published interface headers so
// that it checks the module from the outside: it loads a module by path, creates instances,
// and offers host-side objects (streams, parameter changes, event lists, component handler,
// plug frame with run loop, process buffers) that record what the plug-in did with them.
//
// Ownership: every host object is reference counted and created with Make<T>(...), which
// returns an owning Ref. Instances and views hold code of the module, so they must be released
// before the Module that created them.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/errors/errors.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace nuvrel::refhost {

namespace sb = Steinberg;
namespace sv = Steinberg::Vst;
namespace sl = Steinberg::Linux;

using errors::Error;
using errors::Result;

// ---------------------------------------------------------------------------------------------
// References

// An owning interface reference: releases on destruction, adds a reference on copy.
template <class I>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Takes over a reference the caller already owns.
  static Ref Adopt(I* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static Ref Retain(I* p) {
    if (p != nullptr) p->addRef();
    return Adopt(p);
  }

  Ref(const Ref& o) : p_(o.p_) {
    if (p_ != nullptr) p_->addRef();
  }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class J>
    requires(std::is_convertible_v<J*, I*> && !std::is_same_v<J, I>)
  Ref(Ref<J> o) : p_(o.Take()) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { Reset(); }

  void Reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->release();
  }
  // Gives up the reference without releasing it.
  I* Take() { return std::exchange(p_, nullptr); }
  I* Get() const { return p_; }
  I* operator->() const { return p_; }
  I& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // queryInterface for J; empty when the object does not offer it.
  template <class J>
  Ref<J> Query() const;

 private:
  I* p_ = nullptr;
};

// queryInterface (J::iid) on any object; empty when absent or refused.
template <class J>
Ref<J> QueryInterface(sb::FUnknown* obj) {
  if (obj == nullptr) return {};
  void* out = nullptr;
  if (obj->queryInterface(J::iid.toTUID(), &out) != sb::kResultOk || out == nullptr) return {};
  return Ref<J>::Adopt(static_cast<J*>(out));
}

template <class I>
template <class J>
Ref<J> Ref<I>::Query() const {
  if (p_ == nullptr) return {};
  void* out = nullptr;
  if (p_->queryInterface(J::iid.toTUID(), &out) != sb::kResultOk || out == nullptr) return {};
  return Ref<J>::Adopt(static_cast<J*>(out));
}

// Host objects begin with one reference, owned by the returned Ref.
template <class T, class... Args>
Ref<T> Make(Args&&... args) {
  return Ref<T>::Adopt(new T(std::forward<Args>(args)...));
}

// The reference counting and queryInterface of a host object implementing the given
// interfaces. Offers decides, per interface, whether queryInterface answers it.
template <class... Interfaces>
class HostObject : public Interfaces... {
 public:
  HostObject() = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  sb::tresult PLUGIN_API queryInterface(const sb::TUID iid, void** obj) override {
    if (obj == nullptr) return sb::kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr) return sb::kInvalidArgument;
    if (std::memcmp(iid, sb::FUnknown::iid.toTUID(), sizeof(sb::TUID)) == 0) {
      *obj = static_cast<sb::FUnknown*>(static_cast<First*>(this));
    } else {
      ((*obj == nullptr && std::memcmp(iid, Interfaces::iid.toTUID(), sizeof(sb::TUID)) == 0 &&
                Offers(Interfaces::iid)
            ? (void)(*obj = static_cast<Interfaces*>(this))
            : (void)0),
       ...);
    }
    if (*obj == nullptr) return sb::kNoInterface;
    addRef();
    return sb::kResultOk;
  }
  sb::uint32 PLUGIN_API addRef() override { return static_cast<sb::uint32>(++refs_); }
  sb::uint32 PLUGIN_API release() override {
    const int32_t n = --refs_;
    if (n == 0) delete this;
    return static_cast<sb::uint32>(n);
  }

  int32_t RefCount() const { return refs_.load(); }

 protected:
  virtual ~HostObject() = default;
  virtual bool Offers(const sb::FUID&) const { return true; }

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<int32_t> refs_{1};
};

// ---------------------------------------------------------------------------------------------
// Text

// The units of a UTF-16 host field up to its first zero, as UTF-8.
std::string FromString128(const sv::TChar* field, size_t units = 128);
// UTF-8 into a UTF-16 host field: at most units-1 units, then a zero unit.
void ToString128(sv::TChar* field, std::string_view text, size_t units = 128);
// A TUID as 32 upper-case hex digits in byte order.
std::string FormatTUID(const sb::TUID id);

// ---------------------------------------------------------------------------------------------
// Memory stream

// Switches that make a MemoryStream misbehave the way a host stream may.
struct StreamFaults {
  sb::tresult readResult = sb::kResultOk;   // anything else: read returns it and reads nothing
  sb::tresult writeResult = sb::kResultOk;  // likewise for write
  sb::tresult seekResult = sb::kResultOk;   // likewise for seek (position unchanged)
  sb::tresult tellResult = sb::kResultOk;   // likewise for tell
  sb::int32 maxRead = -1;                   // >= 0: each read delivers at most this many bytes
  sb::int32 maxWrite = -1;                  // >= 0: each write stores at most this many bytes
  std::optional<sb::int32> reportedReadCount;  // reported by read instead of the true count
  std::optional<sb::int64> reportedEnd;        // position reported by a seek to the end
};

// A stream over a byte vector. Like the other host objects except the component handler, it is
// meant for one thread at a time.
class MemoryStream : public HostObject<sb::IBStream> {
 public:
  struct Calls {
    int reads = 0;
    int writes = 0;
    int seeks = 0;
    int tells = 0;
  };

  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  StreamFaults faults;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  void SetBytes(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    pos_ = 0;
  }
  sb::int64 Position() const { return pos_; }
  void SetPosition(sb::int64 pos) { pos_ = pos; }
  const Calls& CallCounts() const { return calls_; }
  // The byte counts asked for by each read, in order.
  const std::vector<sb::int32>& ReadRequests() const { return readRequests_; }

  sb::tresult PLUGIN_API read(void* buffer, sb::int32 numBytes, sb::int32* numBytesRead) override;
  sb::tresult PLUGIN_API write(void* buffer, sb::int32 numBytes, sb::int32* numBytesWritten) override;
  sb::tresult PLUGIN_API seek(sb::int64 pos, sb::int32 mode, sb::int64* result) override;
  sb::tresult PLUGIN_API tell(sb::int64* pos) override;

 private:
  std::vector<uint8_t> bytes_;
  sb::int64 pos_ = 0;
  Calls calls_;
  std::vector<sb::int32> readRequests_;
};

// ---------------------------------------------------------------------------------------------
// Parameter changes

class ParamValueQueue : public HostObject<sv::IParamValueQueue> {
 public:
  struct Point {
    sb::int32 offset;
    sv::ParamValue value;
  };

  explicit ParamValueQueue(sv::ParamID id) : id_(id) {}

  // Appends a point as given (no sorting, so tests can hand over any order).
  void Add(sb::int32 offset, sv::ParamValue value) { points_.push_back({offset, value}); }
  const std::vector<Point>& Points() const { return points_; }
  // A host that claims more points than it gives: getPointCount answers `claimed`, the k-th
  // added point is given at index givenAt[k], and every other index fails.
  void Pretend(sb::int32 claimed, std::vector<sb::int32> givenAt) {
    claimed_ = claimed;
    givenAt_ = std::move(givenAt);
  }

  sv::ParamID PLUGIN_API getParameterId() override { return id_; }
  sb::int32 PLUGIN_API getPointCount() override {
    return claimed_ >= 0 ? claimed_ : static_cast<sb::int32>(points_.size());
  }
  sb::tresult PLUGIN_API getPoint(sb::int32 index, sb::int32& sampleOffset, sv::ParamValue& value) override;
  sb::tresult PLUGIN_API addPoint(sb::int32 sampleOffset, sv::ParamValue value, sb::int32& index) override;

 private:
  sv::ParamID id_;
  std::vector<Point> points_;
  sb::int32 claimed_ = -1;
  std::vector<sb::int32> givenAt_;
};

class ParameterChanges : public HostObject<sv::IParameterChanges> {
 public:
  // Adds a point to the queue of id, creating the queue at the end when there is none.
  ParameterChanges& Add(sv::ParamID id, sb::int32 offset, sv::ParamValue value);
  // A new queue of its own for id, even when one exists (hosts may send several).
  ParamValueQueue& AddQueue(sv::ParamID id);
  void Clear() { queues_.clear(); }
  size_t QueueCount() const { return queues_.size(); }
  ParamValueQueue& Queue(size_t index) { return *queues_.at(index); }
  // The queue of id, or none.
  ParamValueQueue* Find(sv::ParamID id);

  sb::int32 PLUGIN_API getParameterCount() override { return static_cast<sb::int32>(queues_.size()); }
  sv::IParamValueQueue* PLUGIN_API getParameterData(sb::int32 index) override;
  sv::IParamValueQueue* PLUGIN_API addParameterData(const sv::ParamID& id, sb::int32& index) override;

 private:
  std::vector<Ref<ParamValueQueue>> queues_;
};

// ---------------------------------------------------------------------------------------------
// Events

sv::Event NoteOn(sb::int32 offset, sb::int16 channel, sb::int16 pitch, float velocity, sb::int32 noteId = -1);
sv::Event NoteOff(sb::int32 offset, sb::int16 channel, sb::int16 pitch, float velocity, sb::int32 noteId = -1);

class EventList : public HostObject<sv::IEventList> {
 public:
  EventList() = default;
  // addEvent refuses (kResultFalse) once the list holds capacity events.
  explicit EventList(size_t capacity) : capacity_(capacity) {}

  EventList& Add(const sv::Event& e) {
    events_.push_back(e);
    return *this;
  }
  const std::vector<sv::Event>& Events() const { return events_; }
  void Clear() { events_.clear(); }

  sb::int32 PLUGIN_API getEventCount() override { return static_cast<sb::int32>(events_.size()); }
  sb::tresult PLUGIN_API getEvent(sb::int32 index, sv::Event& e) override;
  sb::tresult PLUGIN_API addEvent(sv::Event& e) override;

 private:
  std::vector<sv::Event> events_;
  std::optional<size_t> capacity_;
};

// ---------------------------------------------------------------------------------------------
// Component handler

struct HandlerCall {
  enum class Kind {
    BeginEdit,
    PerformEdit,
    EndEdit,
    RestartComponent,
    SetDirty,
    RequestOpenEditor,
    StartGroupEdit,
    FinishGroupEdit,
    NotifyUnitSelection,
    NotifyProgramListChange,
  };
  Kind kind = Kind::BeginEdit;
  sb::uint32 id = 0;      // parameter ID, unit ID or program list ID
  double value = 0;       // performEdit's normalized value
  sb::int32 number = 0;   // restartComponent's flags or notifyProgramListChange's program index
  bool state = false;     // setDirty's state
  std::string name{};     // requestOpenEditor's view name
};

// Answers IComponentHandler always, IComponentHandler2 and IUnitHandler when enabled, and records
// every call. Safe to call from several threads.
class ComponentHandler
    : public HostObject<sv::IComponentHandler, sv::IComponentHandler2, sv::IUnitHandler> {
 public:
  struct Options {
    bool handler2 = true;
    bool unitHandler = true;
  };
  ComponentHandler() = default;
  explicit ComponentHandler(Options options) : options_(options) {}

  // The answer to each call; kResultOk unless set.
  void SetResponder(std::function<sb::tresult(const HandlerCall&)> respond);

  std::vector<HandlerCall> Calls() const;
  size_t Count(HandlerCall::Kind kind) const;
  void ClearCalls();

  sb::tresult PLUGIN_API beginEdit(sv::ParamID id) override;
  sb::tresult PLUGIN_API performEdit(sv::ParamID id, sv::ParamValue valueNormalized) override;
  sb::tresult PLUGIN_API endEdit(sv::ParamID id) override;
  sb::tresult PLUGIN_API restartComponent(sb::int32 flags) override;
  sb::tresult PLUGIN_API setDirty(sb::TBool state) override;
  sb::tresult PLUGIN_API requestOpenEditor(sb::FIDString name) override;
  sb::tresult PLUGIN_API startGroupEdit() override;
  sb::tresult PLUGIN_API finishGroupEdit() override;
  sb::tresult PLUGIN_API notifyUnitSelection(sv::UnitID unitId) override;
  sb::tresult PLUGIN_API notifyProgramListChange(sv::ProgramListID listId, sb::int32 programIndex) override;

 protected:
  bool Offers(const sb::FUID& iid) const override;

 private:
  sb::tresult record(HandlerCall call);

  Options options_;
  mutable std::mutex mu_;
  std::vector<HandlerCall> calls_;
  std::function<sb::tresult(const HandlerCall&)> respond_;
};

// The context a host hands to initialize; it names the host and makes no objects.
class HostApplication : public HostObject<sv::IHostApplication> {
 public:
  explicit HostApplication(std::string name) : name_(std::move(name)) {}
  sb::tresult PLUGIN_API getName(sv::String128 name) override;
  sb::tresult PLUGIN_API createInstance(sb::TUID cid, sb::TUID iid, void** obj) override;

 private:
  std::string name_;
};

// ---------------------------------------------------------------------------------------------
// Plug frame and run loop

// The host window frame of a view. With a run loop it also answers IRunLoop: timers are
// recorded and run only when the test calls Tick.
class PlugFrame : public HostObject<sb::IPlugFrame, sl::IRunLoop> {
 public:
  struct Options {
    bool runLoop = true;
    // resizeView calls the view's onSize with the new rect before answering, as hosts do.
    bool callOnSize = false;
    sb::tresult resizeResult = sb::kResultOk;
    sb::tresult registerTimerResult = sb::kResultOk;
  };
  struct Timer {
    sl::ITimerHandler* handler;
    sl::TimerInterval milliseconds;
  };

  PlugFrame() = default;
  explicit PlugFrame(Options options) : options(options) {}
  ~PlugFrame() override;

  Options options;

  const std::vector<sb::ViewRect>& Resizes() const { return resizes_; }
  // Timers currently registered, in registration order.
  std::vector<Timer> Timers() const;
  int Registrations() const { return registrations_; }
  int Unregistrations() const { return unregistrations_; }
  // Calls onTimer once on every timer registered when the tick starts and still registered when
  // its turn comes; returns how many ran.
  int Tick();
  const std::vector<std::pair<sl::IEventHandler*, sl::FileDescriptor>>& EventHandlers() const {
    return eventHandlers_;
  }

  sb::tresult PLUGIN_API resizeView(sb::IPlugView* view, sb::ViewRect* newSize) override;
  sb::tresult PLUGIN_API registerEventHandler(sl::IEventHandler* handler, sl::FileDescriptor fd) override;
  sb::tresult PLUGIN_API unregisterEventHandler(sl::IEventHandler* handler) override;
  sb::tresult PLUGIN_API registerTimer(sl::ITimerHandler* handler, sl::TimerInterval milliseconds) override;
  sb::tresult PLUGIN_API unregisterTimer(sl::ITimerHandler* handler) override;

 protected:
  bool Offers(const sb::FUID& iid) const override;

 private:
  struct Registered {
    Ref<sl::ITimerHandler> handler;
    sl::TimerInterval milliseconds;
  };
  std::vector<sb::ViewRect> resizes_;
  std::vector<Registered> timers_;
  int registrations_ = 0;
  int unregistrations_ = 0;
  std::vector<std::pair<sl::IEventHandler*, sl::FileDescriptor>> eventHandlers_;
};

// ---------------------------------------------------------------------------------------------
// Process data

// Owns everything a process call points at: one float buffer per channel of each audio bus
// (stereo in and out by default), and, once asked for, input parameter changes, input and output
// event lists, output parameter changes and a process context.
class ProcessBuffers {
 public:
  explicit ProcessBuffers(sb::int32 numSamples, std::vector<sb::int32> inputChannels = {2},
                          std::vector<sb::int32> outputChannels = {2});

  // The record to pass to process, with every pointer current.
  sv::ProcessData& Data();

  sb::int32 NumSamples() const { return numSamples_; }
  // Resizes every channel; new samples are 0.
  void SetNumSamples(sb::int32 numSamples);
  void SetSymbolicSampleSize(sb::int32 size) { data_.symbolicSampleSize = size; }
  void SetProcessMode(sb::int32 mode) { data_.processMode = mode; }

  float* Input(size_t channel, size_t bus = 0) { return inputs_.at(bus).at(channel).data(); }
  float* Output(size_t channel, size_t bus = 0) { return outputs_.at(bus).at(channel).data(); }
  std::vector<float>& InputChannel(size_t channel, size_t bus = 0) { return inputs_.at(bus).at(channel); }
  std::vector<float>& OutputChannel(size_t channel, size_t bus = 0) { return outputs_.at(bus).at(channel); }
  void FillInputs(float value);
  void FillOutputs(float value);

  ParameterChanges& InputChanges();
  ParameterChanges& OutputChanges();
  EventList& InputEvents();
  EventList& OutputEvents();
  sv::ProcessContext& Context();
  // Detaches the optional parts again (the next Data has null pointers for them).
  void DetachChanges() { inChanges_.Reset(); }
  void DetachEvents() {
    inEvents_.Reset();
    outEvents_.Reset();
  }
  void DetachContext() { context_.reset(); }

 private:
  using Bus = std::vector<std::vector<float>>;
  sb::int32 numSamples_;
  std::vector<Bus> inputs_;
  std::vector<Bus> outputs_;
  std::vector<std::vector<float*>> inPointers_;
  std::vector<std::vector<float*>> outPointers_;
  std::vector<sv::AudioBusBuffers> inBuses_;
  std::vector<sv::AudioBusBuffers> outBuses_;
  Ref<ParameterChanges> inChanges_;
  Ref<ParameterChanges> outChanges_;
  Ref<EventList> inEvents_;
  Ref<EventList> outEvents_;
  std::unique_ptr<sv::ProcessContext> context_;
  sv::ProcessData data_;
};

// ---------------------------------------------------------------------------------------------
// Module and instances

using ClassID = std::array<char, 16>;

struct ClassInfo {
  ClassID cid{};
  sb::int32 cardinality = 0;
  std::string category;
  std::string name;
  int index = 0;
};

// One plug-in instance as a host sees it. Members are empty where the object does not offer
// the interface.
class Instance {
 public:
  Ref<sv::IComponent> component;
  Ref<sv::IAudioProcessor> processor;
  Ref<sv::IEditController> controller;
  Ref<sv::IUnitInfo> units;
  Ref<sv::IMidiMapping> midiMapping;

  // The host's usual start: initialize (component, and a separate controller), setupProcessing,
  // setActive (true), setProcessing (true). Stops at the first refused call.
  Error Start(double sampleRate, sb::int32 maxBlockSize, sb::int32 processMode = sv::kRealtime,
              sb::FUnknown* context = nullptr);
  // setProcessing (false), setActive (false).
  Error Stop();
  // terminate on the component (and a separate controller).
  Error Terminate();

  sb::tresult Process(ProcessBuffers& buffers) { return processor->process(buffers.Data()); }

  Result<std::vector<uint8_t>> GetState();
  Error SetState(const std::vector<uint8_t>& bytes);
  Result<std::vector<uint8_t>> GetControllerState();
  Error SetControllerState(const std::vector<uint8_t>& bytes);

  sb::int32 ParameterCount() { return controller->getParameterCount(); }
  Result<sv::ParameterInfo> ParameterInfo(sb::int32 index);
  // getParamStringByValue as UTF-8.
  Result<std::string> ParamString(sv::ParamID id, sv::ParamValue normalized);
  // getParamValueByString from UTF-8.
  Result<sv::ParamValue> ParamValue(sv::ParamID id, std::string_view text);

  // createView (name); empty when the controller gives none.
  Ref<sb::IPlugView> CreateView(sb::FIDString name = sv::ViewType::kEditor);

  bool SeparateController() const { return separateController_; }

 private:
  friend class Module;
  bool separateController_ = false;
};

struct LoadOptions {
  // False keeps the library mapped after the Module is gone (RTLD_NODELETE): needed when the
  // module leaves threads of its own running, which would crash once their code is unmapped.
  bool unload = true;
};

// A loaded module: dlopen (RTLD_LOCAL), ModuleEntry, GetPluginFactory; the destructor releases
// the factory, calls ModuleExit and unloads the library.
class Module {
 public:
  static Result<std::unique_ptr<Module>> Load(const std::string& path, LoadOptions options = {});
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& Path() const { return path_; }
  void* Handle() const { return handle_; }
  sb::IPluginFactory* Factory() const { return factory_; }
  // The module's exports, for tests that call them themselves.
  using GetFactoryProc = sb::IPluginFactory* (*)();
  GetFactoryProc GetPluginFactoryExport() const { return getFactory_; }

  Result<sb::PFactoryInfo> FactoryInfo() const;
  std::vector<ClassInfo> Classes() const;
  std::optional<ClassInfo> FindClass(std::string_view name) const;

  // createInstance (cid, I::iid); the error carries the factory's answer.
  template <class I>
  Result<Ref<I>> Create(const ClassID& cid) const {
    void* out = nullptr;
    const sb::tresult r = factory_->createInstance(cid.data(), I::iid.toTUID(), &out);
    if (r != sb::kResultOk || out == nullptr) return errors::Fail(createError(cid, r));
    return Ref<I>::Adopt(static_cast<I*>(out));
  }

  Result<Instance> CreateInstance(const ClassID& cid) const;
  Result<Instance> CreateInstance(std::string_view className) const;

 private:
  Module() = default;
  static Error createError(const ClassID& cid, sb::tresult r);

  std::string path_;
  void* handle_ = nullptr;
  bool entered_ = false;
  GetFactoryProc getFactory_ = nullptr;
  sb::IPluginFactory* factory_ = nullptr;
};

// The shared object inside a bundle: <bundle>/Contents/x86_64-linux/<name>.so, where name is the
// bundle's file name without ".vst3".
std::string BundleBinary(const std::string& bundlePath);

}  // namespace nuvrel::refhost
