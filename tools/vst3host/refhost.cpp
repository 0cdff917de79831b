#include "tools/vst3host/refhost.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "framework/text/text.h"

namespace nuvrel::refhost {

// ---------------------------------------------------------------------------------------------
// Text

std::string FromString128(const sv::TChar* field, size_t units) {
  if (field == nullptr) return {};
  return text::takeUTF16(field, units);
}

void ToString128(sv::TChar* field, std::string_view s, size_t units) { text::putUTF16(field, units, s); }

std::string FormatTUID(const sb::TUID id) { return text::UpperHex({reinterpret_cast<const uint8_t*>(id), 16}); }

// ---------------------------------------------------------------------------------------------
// Memory stream

sb::tresult MemoryStream::read(void* buffer, sb::int32 numBytes, sb::int32* numBytesRead) {
  ++calls_.reads;
  readRequests_.push_back(numBytes);
  if (numBytesRead != nullptr) *numBytesRead = 0;
  if (faults.readResult != sb::kResultOk) return faults.readResult;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return sb::kInvalidArgument;
  sb::int64 n = 0;
  if (pos_ >= 0 && pos_ < static_cast<sb::int64>(bytes_.size())) {
    n = std::min<sb::int64>(numBytes, static_cast<sb::int64>(bytes_.size()) - pos_);
  }
  if (faults.maxRead >= 0) n = std::min<sb::int64>(n, faults.maxRead);
  if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  if (numBytesRead != nullptr) {
    *numBytesRead = faults.reportedReadCount ? *faults.reportedReadCount : static_cast<sb::int32>(n);
  }
  return sb::kResultOk;
}

sb::tresult MemoryStream::write(void* buffer, sb::int32 numBytes, sb::int32* numBytesWritten) {
  ++calls_.writes;
  if (numBytesWritten != nullptr) *numBytesWritten = 0;
  if (faults.writeResult != sb::kResultOk) return faults.writeResult;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0) || pos_ < 0) return sb::kInvalidArgument;
  sb::int64 n = numBytes;
  if (faults.maxWrite >= 0) n = std::min<sb::int64>(n, faults.maxWrite);
  const size_t end = static_cast<size_t>(pos_ + n);
  if (end > bytes_.size()) bytes_.resize(end, 0);
  if (n > 0) std::memcpy(bytes_.data() + pos_, buffer, static_cast<size_t>(n));
  pos_ += n;
  if (numBytesWritten != nullptr) *numBytesWritten = static_cast<sb::int32>(n);
  return sb::kResultOk;
}

sb::tresult MemoryStream::seek(sb::int64 pos, sb::int32 mode, sb::int64* result) {
  ++calls_.seeks;
  if (faults.seekResult != sb::kResultOk) return faults.seekResult;
  sb::int64 base = 0;
  switch (mode) {
    case sb::IBStream::kIBSeekSet:
      break;
    case sb::IBStream::kIBSeekCur:
      base = pos_;
      break;
    case sb::IBStream::kIBSeekEnd:
      base = static_cast<sb::int64>(bytes_.size());
      break;
    default:
      return sb::kInvalidArgument;
  }
  sb::int64 next = base + pos;
  if (next < 0) next = 0;
  pos_ = next;
  if (result != nullptr) {
    *result = (mode == sb::IBStream::kIBSeekEnd && pos == 0 && faults.reportedEnd) ? *faults.reportedEnd : next;
  }
  return sb::kResultOk;
}

sb::tresult MemoryStream::tell(sb::int64* pos) {
  ++calls_.tells;
  if (faults.tellResult != sb::kResultOk) return faults.tellResult;
  if (pos == nullptr) return sb::kInvalidArgument;
  *pos = pos_;
  return sb::kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Parameter changes

sb::tresult ParamValueQueue::getPoint(sb::int32 index, sb::int32& sampleOffset, sv::ParamValue& value) {
  if (claimed_ >= 0) {
    const auto given = std::find(givenAt_.begin(), givenAt_.end(), index);
    if (given == givenAt_.end()) return sb::kResultFalse;
    index = static_cast<sb::int32>(given - givenAt_.begin());
  }
  if (index < 0 || index >= static_cast<sb::int32>(points_.size())) return sb::kResultFalse;
  sampleOffset = points_[static_cast<size_t>(index)].offset;
  value = points_[static_cast<size_t>(index)].value;
  return sb::kResultOk;
}

sb::tresult ParamValueQueue::addPoint(sb::int32 sampleOffset, sv::ParamValue value, sb::int32& index) {
  index = static_cast<sb::int32>(points_.size());
  points_.push_back({sampleOffset, value});
  return sb::kResultOk;
}

ParameterChanges& ParameterChanges::Add(sv::ParamID id, sb::int32 offset, sv::ParamValue value) {
  ParamValueQueue* q = Find(id);
  if (q == nullptr) q = &AddQueue(id);
  q->Add(offset, value);
  return *this;
}

ParamValueQueue& ParameterChanges::AddQueue(sv::ParamID id) {
  queues_.push_back(Make<ParamValueQueue>(id));
  return *queues_.back();
}

ParamValueQueue* ParameterChanges::Find(sv::ParamID id) {
  for (auto& q : queues_) {
    if (q->getParameterId() == id) return q.Get();
  }
  return nullptr;
}

sv::IParamValueQueue* ParameterChanges::getParameterData(sb::int32 index) {
  if (index < 0 || index >= static_cast<sb::int32>(queues_.size())) return nullptr;
  return queues_[static_cast<size_t>(index)].Get();
}

sv::IParamValueQueue* ParameterChanges::addParameterData(const sv::ParamID& id, sb::int32& index) {
  for (size_t i = 0; i < queues_.size(); ++i) {
    if (queues_[i]->getParameterId() == id) {
      index = static_cast<sb::int32>(i);
      return queues_[i].Get();
    }
  }
  index = static_cast<sb::int32>(queues_.size());
  return &AddQueue(id);
}

// ---------------------------------------------------------------------------------------------
// Events

sv::Event NoteOn(sb::int32 offset, sb::int16 channel, sb::int16 pitch, float velocity, sb::int32 noteId) {
  sv::Event e{};
  e.sampleOffset = offset;
  e.type = sv::Event::kNoteOnEvent;
  e.noteOn.channel = channel;
  e.noteOn.pitch = pitch;
  e.noteOn.velocity = velocity;
  e.noteOn.noteId = noteId;
  return e;
}

sv::Event NoteOff(sb::int32 offset, sb::int16 channel, sb::int16 pitch, float velocity, sb::int32 noteId) {
  sv::Event e{};
  e.sampleOffset = offset;
  e.type = sv::Event::kNoteOffEvent;
  e.noteOff.channel = channel;
  e.noteOff.pitch = pitch;
  e.noteOff.velocity = velocity;
  e.noteOff.noteId = noteId;
  return e;
}

sb::tresult EventList::getEvent(sb::int32 index, sv::Event& e) {
  if (index < 0 || index >= static_cast<sb::int32>(events_.size())) return sb::kInvalidArgument;
  e = events_[static_cast<size_t>(index)];
  return sb::kResultOk;
}

sb::tresult EventList::addEvent(sv::Event& e) {
  if (capacity_ && events_.size() >= *capacity_) return sb::kResultFalse;
  events_.push_back(e);
  return sb::kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Component handler

void ComponentHandler::SetResponder(std::function<sb::tresult(const HandlerCall&)> respond) {
  std::lock_guard lock(mu_);
  respond_ = std::move(respond);
}

std::vector<HandlerCall> ComponentHandler::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

size_t ComponentHandler::Count(HandlerCall::Kind kind) const {
  std::lock_guard lock(mu_);
  return static_cast<size_t>(
      std::count_if(calls_.begin(), calls_.end(), [kind](const HandlerCall& c) { return c.kind == kind; }));
}

void ComponentHandler::ClearCalls() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

sb::tresult ComponentHandler::record(HandlerCall call) {
  std::function<sb::tresult(const HandlerCall&)> respond;
  {
    std::lock_guard lock(mu_);
    calls_.push_back(call);
    respond = respond_;
  }
  // Outside the lock: a responder may call back into the plug-in.
  return respond ? respond(call) : sb::kResultOk;
}

bool ComponentHandler::Offers(const sb::FUID& iid) const {
  if (iid == sv::IComponentHandler2::iid) return options_.handler2;
  if (iid == sv::IUnitHandler::iid) return options_.unitHandler;
  return true;
}

sb::tresult ComponentHandler::beginEdit(sv::ParamID id) {
  return record({.kind = HandlerCall::Kind::BeginEdit, .id = id});
}
sb::tresult ComponentHandler::performEdit(sv::ParamID id, sv::ParamValue valueNormalized) {
  return record({.kind = HandlerCall::Kind::PerformEdit, .id = id, .value = valueNormalized});
}
sb::tresult ComponentHandler::endEdit(sv::ParamID id) {
  return record({.kind = HandlerCall::Kind::EndEdit, .id = id});
}
sb::tresult ComponentHandler::restartComponent(sb::int32 flags) {
  return record({.kind = HandlerCall::Kind::RestartComponent, .number = flags});
}
sb::tresult ComponentHandler::setDirty(sb::TBool state) {
  return record({.kind = HandlerCall::Kind::SetDirty, .state = state != 0});
}
sb::tresult ComponentHandler::requestOpenEditor(sb::FIDString name) {
  return record({.kind = HandlerCall::Kind::RequestOpenEditor, .name = name != nullptr ? name : ""});
}
sb::tresult ComponentHandler::startGroupEdit() { return record({.kind = HandlerCall::Kind::StartGroupEdit}); }
sb::tresult ComponentHandler::finishGroupEdit() { return record({.kind = HandlerCall::Kind::FinishGroupEdit}); }
sb::tresult ComponentHandler::notifyUnitSelection(sv::UnitID unitId) {
  return record({.kind = HandlerCall::Kind::NotifyUnitSelection, .id = static_cast<sb::uint32>(unitId)});
}
sb::tresult ComponentHandler::notifyProgramListChange(sv::ProgramListID listId, sb::int32 programIndex) {
  return record({.kind = HandlerCall::Kind::NotifyProgramListChange,
                 .id = static_cast<sb::uint32>(listId),
                 .number = programIndex});
}

sb::tresult HostApplication::getName(sv::String128 name) {
  if (name == nullptr) return sb::kInvalidArgument;
  ToString128(name, name_);
  return sb::kResultOk;
}

sb::tresult HostApplication::createInstance(sb::TUID, sb::TUID, void** obj) {
  if (obj != nullptr) *obj = nullptr;
  return sb::kNotImplemented;
}

// ---------------------------------------------------------------------------------------------
// Plug frame and run loop

PlugFrame::~PlugFrame() = default;

bool PlugFrame::Offers(const sb::FUID& iid) const {
  if (iid == sl::IRunLoop::iid) return options.runLoop;
  return true;
}

std::vector<PlugFrame::Timer> PlugFrame::Timers() const {
  std::vector<Timer> out;
  for (const auto& t : timers_) out.push_back({t.handler.Get(), t.milliseconds});
  return out;
}

int PlugFrame::Tick() {
  // onTimer may register or unregister timers, so run from a snapshot and skip the ones that
  // were unregistered meanwhile.
  std::vector<Ref<sl::ITimerHandler>> snapshot;
  for (const auto& t : timers_) snapshot.push_back(t.handler);
  int ran = 0;
  for (auto& h : snapshot) {
    const bool still = std::any_of(timers_.begin(), timers_.end(),
                                   [&](const Registered& r) { return r.handler.Get() == h.Get(); });
    if (!still) continue;
    h->onTimer();
    ++ran;
  }
  return ran;
}

sb::tresult PlugFrame::resizeView(sb::IPlugView* view, sb::ViewRect* newSize) {
  if (newSize == nullptr) return sb::kInvalidArgument;
  resizes_.push_back(*newSize);
  if (options.callOnSize && view != nullptr) view->onSize(newSize);
  return options.resizeResult;
}

sb::tresult PlugFrame::registerEventHandler(sl::IEventHandler* handler, sl::FileDescriptor fd) {
  if (handler == nullptr) return sb::kInvalidArgument;
  eventHandlers_.emplace_back(handler, fd);
  return sb::kResultOk;
}

sb::tresult PlugFrame::unregisterEventHandler(sl::IEventHandler* handler) {
  const auto it = std::find_if(eventHandlers_.begin(), eventHandlers_.end(),
                               [&](const auto& e) { return e.first == handler; });
  if (it == eventHandlers_.end()) return sb::kResultFalse;
  eventHandlers_.erase(it);
  return sb::kResultOk;
}

sb::tresult PlugFrame::registerTimer(sl::ITimerHandler* handler, sl::TimerInterval milliseconds) {
  if (handler == nullptr) return sb::kInvalidArgument;
  if (options.registerTimerResult != sb::kResultOk) return options.registerTimerResult;
  ++registrations_;
  timers_.push_back({Ref<sl::ITimerHandler>::Retain(handler), milliseconds});
  return sb::kResultOk;
}

sb::tresult PlugFrame::unregisterTimer(sl::ITimerHandler* handler) {
  const auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Registered& r) { return r.handler.Get() == handler; });
  if (it == timers_.end()) return sb::kResultFalse;
  ++unregistrations_;
  // The handler may be freed by this release, so take it out of the list first.
  Ref<sl::ITimerHandler> gone = std::move(it->handler);
  timers_.erase(it);
  return sb::kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Process data

ProcessBuffers::ProcessBuffers(sb::int32 numSamples, std::vector<sb::int32> inputChannels,
                               std::vector<sb::int32> outputChannels)
    : numSamples_(std::max<sb::int32>(numSamples, 0)) {
  const auto n = static_cast<size_t>(numSamples_);
  for (sb::int32 c : inputChannels) inputs_.emplace_back(static_cast<size_t>(std::max(c, 0)), std::vector<float>(n));
  for (sb::int32 c : outputChannels) {
    outputs_.emplace_back(static_cast<size_t>(std::max(c, 0)), std::vector<float>(n));
  }
  inPointers_.resize(inputs_.size());
  outPointers_.resize(outputs_.size());
  inBuses_.resize(inputs_.size());
  outBuses_.resize(outputs_.size());
  data_.processMode = sv::kRealtime;
  data_.symbolicSampleSize = sv::kSample32;
}

sv::ProcessData& ProcessBuffers::Data() {
  auto bind = [](std::vector<Bus>& buses, std::vector<std::vector<float*>>& pointers,
                 std::vector<sv::AudioBusBuffers>& records) {
    for (size_t b = 0; b < buses.size(); ++b) {
      pointers[b].clear();
      for (auto& ch : buses[b]) pointers[b].push_back(ch.data());
      records[b].numChannels = static_cast<sb::int32>(buses[b].size());
      records[b].silenceFlags = 0;
      records[b].channelBuffers32 = pointers[b].empty() ? nullptr : pointers[b].data();
    }
  };
  bind(inputs_, inPointers_, inBuses_);
  bind(outputs_, outPointers_, outBuses_);
  data_.numSamples = numSamples_;
  data_.numInputs = static_cast<sb::int32>(inBuses_.size());
  data_.numOutputs = static_cast<sb::int32>(outBuses_.size());
  data_.inputs = inBuses_.empty() ? nullptr : inBuses_.data();
  data_.outputs = outBuses_.empty() ? nullptr : outBuses_.data();
  data_.inputParameterChanges = inChanges_.Get();
  data_.outputParameterChanges = outChanges_.Get();
  data_.inputEvents = inEvents_.Get();
  data_.outputEvents = outEvents_.Get();
  data_.processContext = context_.get();
  return data_;
}

void ProcessBuffers::SetNumSamples(sb::int32 numSamples) {
  numSamples_ = std::max<sb::int32>(numSamples, 0);
  for (auto* buses : {&inputs_, &outputs_}) {
    for (auto& bus : *buses) {
      for (auto& ch : bus) ch.resize(static_cast<size_t>(numSamples_), 0.0f);
    }
  }
}

void ProcessBuffers::FillInputs(float value) {
  for (auto& bus : inputs_) {
    for (auto& ch : bus) std::fill(ch.begin(), ch.end(), value);
  }
}

void ProcessBuffers::FillOutputs(float value) {
  for (auto& bus : outputs_) {
    for (auto& ch : bus) std::fill(ch.begin(), ch.end(), value);
  }
}

ParameterChanges& ProcessBuffers::InputChanges() {
  if (!inChanges_) inChanges_ = Make<ParameterChanges>();
  return *inChanges_;
}

ParameterChanges& ProcessBuffers::OutputChanges() {
  if (!outChanges_) outChanges_ = Make<ParameterChanges>();
  return *outChanges_;
}

EventList& ProcessBuffers::InputEvents() {
  if (!inEvents_) inEvents_ = Make<EventList>();
  return *inEvents_;
}

EventList& ProcessBuffers::OutputEvents() {
  if (!outEvents_) outEvents_ = Make<EventList>();
  return *outEvents_;
}

sv::ProcessContext& ProcessBuffers::Context() {
  if (!context_) context_ = std::make_unique<sv::ProcessContext>();
  return *context_;
}

// ---------------------------------------------------------------------------------------------
// Instances

namespace {

Error refused(const char* call, sb::tresult r) {
  return errors::New(text::Sprintf("refhost: %s returned %d", call, static_cast<int>(r)));
}

}  // namespace

Error Instance::Start(double sampleRate, sb::int32 maxBlockSize, sb::int32 processMode, sb::FUnknown* context) {
  if (!component || !processor) return errors::New("refhost: instance has no component or processor");
  if (auto r = component->initialize(context); r != sb::kResultOk) return refused("initialize", r);
  if (separateController_ && controller) {
    if (auto r = controller->initialize(context); r != sb::kResultOk) return refused("controller initialize", r);
  }
  sv::ProcessSetup setup{processMode, sv::kSample32, maxBlockSize, sampleRate};
  if (auto r = processor->setupProcessing(setup); r != sb::kResultOk) return refused("setupProcessing", r);
  if (auto r = component->setActive(true); r != sb::kResultOk) return refused("setActive", r);
  if (auto r = processor->setProcessing(true); r != sb::kResultOk && r != sb::kNotImplemented) {
    return refused("setProcessing", r);
  }
  return {};
}

Error Instance::Stop() {
  if (!component || !processor) return errors::New("refhost: instance has no component or processor");
  // setProcessing may legitimately answer kNotImplemented; only setActive must succeed.
  processor->setProcessing(false);
  if (auto r = component->setActive(false); r != sb::kResultOk) return refused("setActive", r);
  return {};
}

Error Instance::Terminate() {
  if (!component) return errors::New("refhost: instance has no component");
  if (separateController_ && controller) {
    if (auto r = controller->terminate(); r != sb::kResultOk) return refused("controller terminate", r);
  }
  if (auto r = component->terminate(); r != sb::kResultOk) return refused("terminate", r);
  return {};
}

Result<std::vector<uint8_t>> Instance::GetState() {
  auto stream = Make<MemoryStream>();
  if (auto r = component->getState(stream.Get()); r != sb::kResultOk) return errors::Fail(refused("getState", r));
  return stream->Bytes();
}

Error Instance::SetState(const std::vector<uint8_t>& bytes) {
  auto stream = Make<MemoryStream>(bytes);
  if (auto r = component->setState(stream.Get()); r != sb::kResultOk) return refused("setState", r);
  return {};
}

Result<std::vector<uint8_t>> Instance::GetControllerState() {
  if (!controller) return errors::Fail(errors::New("refhost: instance has no controller"));
  auto stream = Make<MemoryStream>();
  if (auto r = controller->getState(stream.Get()); r != sb::kResultOk) {
    return errors::Fail(refused("controller getState", r));
  }
  return stream->Bytes();
}

Error Instance::SetControllerState(const std::vector<uint8_t>& bytes) {
  if (!controller) return errors::New("refhost: instance has no controller");
  auto stream = Make<MemoryStream>(bytes);
  if (auto r = controller->setState(stream.Get()); r != sb::kResultOk) return refused("controller setState", r);
  return {};
}

Result<sv::ParameterInfo> Instance::ParameterInfo(sb::int32 index) {
  sv::ParameterInfo info{};
  if (auto r = controller->getParameterInfo(index, info); r != sb::kResultOk) {
    return errors::Fail(refused("getParameterInfo", r));
  }
  return info;
}

Result<std::string> Instance::ParamString(sv::ParamID id, sv::ParamValue normalized) {
  sv::String128 s{};
  if (auto r = controller->getParamStringByValue(id, normalized, s); r != sb::kResultOk) {
    return errors::Fail(refused("getParamStringByValue", r));
  }
  return FromString128(s);
}

Result<sv::ParamValue> Instance::ParamValue(sv::ParamID id, std::string_view textValue) {
  sv::String128 s{};
  ToString128(s, textValue);
  sv::ParamValue v = 0;
  if (auto r = controller->getParamValueByString(id, s, v); r != sb::kResultOk) {
    return errors::Fail(refused("getParamValueByString", r));
  }
  return v;
}

Ref<sb::IPlugView> Instance::CreateView(sb::FIDString name) {
  if (!controller) return {};
  return Ref<sb::IPlugView>::Adopt(controller->createView(name));
}

// ---------------------------------------------------------------------------------------------
// Module

Result<std::unique_ptr<Module>> Module::Load(const std::string& path, LoadOptions options) {
  std::unique_ptr<Module> m(new Module());
  m->path_ = path;
  dlerror();
  m->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (options.unload ? 0 : RTLD_NODELETE));
  if (m->handle_ == nullptr) {
    const char* why = dlerror();
    return errors::Fail(errors::New(text::Sprintf("refhost: load %s: %s", path.c_str(), why ? why : "unknown")));
  }
  using EntryProc = bool (*)(void*);
  auto entry = reinterpret_cast<EntryProc>(dlsym(m->handle_, "ModuleEntry"));
  m->getFactory_ = reinterpret_cast<GetFactoryProc>(dlsym(m->handle_, "GetPluginFactory"));
  if (entry == nullptr || m->getFactory_ == nullptr || dlsym(m->handle_, "ModuleExit") == nullptr) {
    return errors::Fail(errors::New(text::Sprintf("refhost: %s: missing module exports", path.c_str())));
  }
  if (!entry(m->handle_)) {
    return errors::Fail(errors::New(text::Sprintf("refhost: %s: ModuleEntry returned false", path.c_str())));
  }
  m->entered_ = true;
  m->factory_ = m->getFactory_();
  if (m->factory_ == nullptr) {
    return errors::Fail(errors::New(text::Sprintf("refhost: %s: GetPluginFactory returned none", path.c_str())));
  }
  return m;
}

Module::~Module() {
  if (factory_ != nullptr) factory_->release();
  if (handle_ != nullptr) {
    using ExitProc = bool (*)();
    if (auto exit = reinterpret_cast<ExitProc>(dlsym(handle_, "ModuleExit")); entered_ && exit != nullptr) exit();
    dlclose(handle_);
  }
}

Result<sb::PFactoryInfo> Module::FactoryInfo() const {
  sb::PFactoryInfo info;
  if (auto r = factory_->getFactoryInfo(&info); r != sb::kResultOk) return errors::Fail(refused("getFactoryInfo", r));
  return info;
}

std::vector<ClassInfo> Module::Classes() const {
  std::vector<ClassInfo> out;
  const sb::int32 n = factory_->countClasses();
  for (sb::int32 i = 0; i < n; ++i) {
    sb::PClassInfo pi;
    if (factory_->getClassInfo(i, &pi) != sb::kResultOk) continue;
    ClassInfo ci;
    std::memcpy(ci.cid.data(), pi.cid, sizeof(pi.cid));
    ci.cardinality = pi.cardinality;
    ci.category.assign(pi.category, strnlen(pi.category, sizeof(pi.category)));
    ci.name.assign(pi.name, strnlen(pi.name, sizeof(pi.name)));
    ci.index = static_cast<int>(i);
    out.push_back(std::move(ci));
  }
  return out;
}

std::optional<ClassInfo> Module::FindClass(std::string_view name) const {
  for (auto& c : Classes()) {
    if (c.name == name) return c;
  }
  return std::nullopt;
}

Error Module::createError(const ClassID& cid, sb::tresult r) {
  return errors::New(text::Sprintf("refhost: createInstance %s returned %d",
                                   FormatTUID(reinterpret_cast<const sb::int8*>(cid.data())).c_str(),
                                   static_cast<int>(r)));
}

Result<Instance> Module::CreateInstance(const ClassID& cid) const {
  auto component = Create<sv::IComponent>(cid);
  if (!component) return errors::Fail(component.error());
  Instance inst;
  inst.component = std::move(*component);
  inst.processor = inst.component.Query<sv::IAudioProcessor>();
  inst.controller = inst.component.Query<sv::IEditController>();
  if (!inst.controller) {
    // A component with a controller of its own names the controller's class.
    sb::TUID controllerCid{};
    if (inst.component->getControllerClassId(controllerCid) == sb::kResultOk) {
      ClassID id;
      std::memcpy(id.data(), controllerCid, sizeof(controllerCid));
      if (auto c = Create<sv::IEditController>(id)) {
        inst.controller = std::move(*c);
        inst.separateController_ = true;
      }
    }
  }
  inst.units = inst.controller.Query<sv::IUnitInfo>();
  inst.midiMapping = inst.controller.Query<sv::IMidiMapping>();
  return inst;
}

Result<Instance> Module::CreateInstance(std::string_view className) const {
  auto c = FindClass(className);
  if (!c) {
    return errors::Fail(errors::New(text::Sprintf("refhost: no class %s", text::Quote(className).c_str())));
  }
  return CreateInstance(c->cid);
}

std::string BundleBinary(const std::string& bundlePath) {
  std::string base = bundlePath;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string name = base.substr(base.find_last_of('/') + 1);
  if (name.size() > 5 && name.ends_with(".vst3")) name.resize(name.size() - 5);
  return base + "/Contents/x86_64-linux/" + name + ".so";
}

}  // namespace nuvrel::refhost
