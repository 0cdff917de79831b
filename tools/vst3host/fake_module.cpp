// A tiny plug-in module built from the published headers, so that the reference host can be
// tested across a real dlopen boundary: one class, a gain effect with one parameter that
// applies its changes at their sample, echoes note events, keeps its gain in its state and has
// a view that runs a host timer.
#include <atomic>
#include <cstring>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#define NUVREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kGainId = 7;
const TUID kFakeCid = {'n', 'u', 'v', 'r', 'e', 'l', '-', 'r', 'e', 'f', 'h', 'o', 's', 't', '-', '1'};

std::atomic<int> liveObjects{0};

bool same(const TUID a, const FUID& b) { return a != nullptr && std::memcmp(a, b.toTUID(), sizeof(TUID)) == 0; }

void copyText(char8* field, size_t n, const char* text) {
  std::memset(field, 0, n);
  std::strncpy(field, text, n - 1);
}

class Counted {
 public:
  Counted() { ++liveObjects; }
  virtual ~Counted() { --liveObjects; }

 protected:
  uint32 up() { return static_cast<uint32>(++refs_); }
  uint32 down() {
    const int n = --refs_;
    if (n == 0) delete this;
    return static_cast<uint32>(n);
  }

 private:
  std::atomic<int> refs_{1};
};

class FakeView : public Counted, public IPlugView, public Linux::ITimerHandler {
 public:
  explicit FakeView(IComponentHandler* handler) : handler_(handler) {
    if (handler_ != nullptr) handler_->addRef();
  }
  ~FakeView() override {
    if (frame_ != nullptr) frame_->release();
    if (handler_ != nullptr) handler_->release();
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (same(iid, FUnknown::iid) || same(iid, IPlugView::iid)) {
      *obj = static_cast<IPlugView*>(this);
    } else if (same(iid, Linux::ITimerHandler::iid)) {
      *obj = static_cast<Linux::ITimerHandler*>(this);
    } else {
      return kNoInterface;
    }
    up();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return up(); }
  uint32 PLUGIN_API release() override { return down(); }

  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
  }
  tresult PLUGIN_API attached(void* parent, FIDString type) override {
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultOk) return kInvalidArgument;
    if (frame_ != nullptr && frame_->queryInterface(Linux::IRunLoop::iid.toTUID(), reinterpret_cast<void**>(&loop_)) ==
                                 kResultOk) {
      if (loop_->registerTimer(this, 16) != kResultOk) {
        loop_->release();
        loop_ = nullptr;
      }
    }
    // Ask for a bigger window, as editors do once they know their content.
    if (frame_ != nullptr) {
      ViewRect wanted(0, 0, 300, 150);
      frame_->resizeView(this, &wanted);
    }
    return kResultOk;
  }
  tresult PLUGIN_API removed() override {
    if (loop_ != nullptr) {
      loop_->unregisterTimer(this);
      loop_->release();
      loop_ = nullptr;
    }
    return kResultOk;
  }
  tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
  tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API getSize(ViewRect* size) override {
    if (size == nullptr) return kInvalidArgument;
    *size = rect_;
    return kResultOk;
  }
  tresult PLUGIN_API onSize(ViewRect* newSize) override {
    if (newSize == nullptr) return kInvalidArgument;
    rect_ = *newSize;
    return kResultOk;
  }
  tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
  tresult PLUGIN_API setFrame(IPlugFrame* frame) override {
    if (frame != nullptr) frame->addRef();
    if (frame_ != nullptr) frame_->release();
    frame_ = frame;
    return kResultOk;
  }
  tresult PLUGIN_API canResize() override { return kResultOk; }
  tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultOk; }

  // Every tick reports one complete gesture on the gain.
  void PLUGIN_API onTimer() override {
    ++ticks_;
    if (handler_ == nullptr) return;
    handler_->beginEdit(kGainId);
    handler_->performEdit(kGainId, 0.01 * ticks_);
    handler_->endEdit(kGainId);
  }

 private:
  IComponentHandler* handler_;
  IPlugFrame* frame_ = nullptr;
  Linux::IRunLoop* loop_ = nullptr;
  ViewRect rect_{0, 0, 200, 100};
  int ticks_ = 0;
};

class FakeComponent : public Counted, public IComponent, public IAudioProcessor, public IEditController {
 public:
  ~FakeComponent() override {
    if (handler_ != nullptr) handler_->release();
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (same(iid, FUnknown::iid) || same(iid, IPluginBase::iid) || same(iid, IComponent::iid)) {
      *obj = static_cast<IComponent*>(this);
    } else if (same(iid, IAudioProcessor::iid)) {
      *obj = static_cast<IAudioProcessor*>(this);
    } else if (same(iid, IEditController::iid)) {
      *obj = static_cast<IEditController*>(this);
    } else {
      return kNoInterface;
    }
    up();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return up(); }
  uint32 PLUGIN_API release() override { return down(); }

  // IPluginBase (shared by the component and controller faces)
  tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
  tresult PLUGIN_API terminate() override { return kResultOk; }

  // IComponent
  tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }
  tresult PLUGIN_API setIoMode(IoMode) override { return kResultOk; }
  int32 PLUGIN_API getBusCount(MediaType type, BusDirection) override { return type == kAudio ? 1 : 0; }
  tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override {
    if (type != kAudio || index != 0) return kInvalidArgument;
    bus = BusInfo{};
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = 2;
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    return kResultOk;
  }
  tresult PLUGIN_API getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
  tresult PLUGIN_API activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
  tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
  tresult PLUGIN_API setState(IBStream* state) override { return loadGain(state); }
  tresult PLUGIN_API getState(IBStream* state) override {
    if (state == nullptr) return kInvalidArgument;
    double g = gain_;
    int32 written = 0;
    if (state->write(&g, sizeof(g), &written) != kResultOk || written != static_cast<int32>(sizeof(g))) {
      return kResultFalse;
    }
    return kResultOk;
  }

  // IAudioProcessor
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override {
    return kResultOk;
  }
  tresult PLUGIN_API getBusArrangement(BusDirection, int32, SpeakerArrangement& arr) override {
    arr = SpeakerArr::kStereo;
    return kResultOk;
  }
  tresult PLUGIN_API canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
  uint32 PLUGIN_API getLatencySamples() override { return 0; }
  tresult PLUGIN_API setupProcessing(ProcessSetup&) override { return kResultOk; }
  tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
  tresult PLUGIN_API process(ProcessData& data) override {
    if (data.symbolicSampleSize != kSample32) return kResultFalse;
    IParamValueQueue* queue = nullptr;
    if (data.inputParameterChanges != nullptr) {
      for (int32 i = 0; i < data.inputParameterChanges->getParameterCount(); ++i) {
        IParamValueQueue* q = data.inputParameterChanges->getParameterData(i);
        if (q != nullptr && q->getParameterId() == kGainId) queue = q;
      }
    }
    const int32 points = queue != nullptr ? queue->getPointCount() : 0;
    int32 next = 0;
    for (int32 s = 0; s < data.numSamples; ++s) {
      int32 offset = 0;
      ParamValue value = 0;
      while (next < points && queue->getPoint(next, offset, value) == kResultOk && offset <= s) {
        gain_ = value;
        ++next;
      }
      if (data.numInputs < 1 || data.numOutputs < 1) continue;
      const AudioBusBuffers& in = data.inputs[0];
      AudioBusBuffers& out = data.outputs[0];
      for (int32 c = 0; c < out.numChannels && c < in.numChannels; ++c) {
        out.channelBuffers32[c][s] = in.channelBuffers32[c][s] * static_cast<float>(gain_);
      }
    }
    if (data.inputEvents != nullptr && data.outputEvents != nullptr) {
      for (int32 i = 0; i < data.inputEvents->getEventCount(); ++i) {
        Event e{};
        if (data.inputEvents->getEvent(i, e) == kResultOk) data.outputEvents->addEvent(e);
      }
    }
    if (data.outputParameterChanges != nullptr) {
      int32 index = 0;
      if (IParamValueQueue* q = data.outputParameterChanges->addParameterData(kGainId, index)) {
        q->addPoint(0, gain_, index);
      }
    }
    return kResultOk;
  }
  uint32 PLUGIN_API getTailSamples() override { return 0; }

  // IEditController
  tresult PLUGIN_API setComponentState(IBStream* state) override { return loadGain(state); }
  int32 PLUGIN_API getParameterCount() override { return 1; }
  tresult PLUGIN_API getParameterInfo(int32 index, ParameterInfo& info) override {
    if (index != 0) return kResultFalse;
    info = ParameterInfo{};
    info.id = kGainId;
    const char16_t title[] = u"Gain";
    std::memcpy(info.title, title, sizeof(title));
    info.defaultNormalizedValue = 1.0;
    info.flags = ParameterInfo::kCanAutomate;
    return kResultOk;
  }
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue value, String128 string) override {
    if (id != kGainId) return kResultFalse;
    // Percent as a whole number, enough for the tests.
    int v = static_cast<int>(value * 100 + 0.5);
    char16_t buf[8];
    int n = 0;
    char16_t digits[8];
    do {
      digits[n++] = static_cast<char16_t>(u'0' + v % 10);
      v /= 10;
    } while (v > 0 && n < 7);
    for (int i = 0; i < n; ++i) buf[i] = digits[n - 1 - i];
    buf[n] = 0;
    std::memcpy(string, buf, sizeof(char16_t) * static_cast<size_t>(n + 1));
    return kResultOk;
  }
  tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& value) override {
    if (id != kGainId || string == nullptr) return kResultFalse;
    int v = 0;
    int n = 0;
    for (; string[n] != 0; ++n) {
      if (string[n] < u'0' || string[n] > u'9') return kResultFalse;
      v = v * 10 + (string[n] - u'0');
    }
    if (n == 0) return kResultFalse;
    value = v / 100.0;
    return kResultOk;
  }
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID, ParamValue v) override { return v; }
  ParamValue PLUGIN_API plainParamToNormalized(ParamID, ParamValue v) override { return v; }
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override { return id == kGainId ? gain_ : 0; }
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override {
    if (id != kGainId) return kResultFalse;
    gain_ = value;
    return kResultOk;
  }
  tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override {
    if (handler != nullptr) handler->addRef();
    if (handler_ != nullptr) handler_->release();
    handler_ = handler;
    return kResultOk;
  }
  IPlugView* PLUGIN_API createView(FIDString name) override {
    if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
    return new FakeView(handler_);
  }

 private:
  // Reads the 8 gain bytes, however the stream cuts them up.
  tresult loadGain(IBStream* state) {
    if (state == nullptr) return kInvalidArgument;
    unsigned char bytes[sizeof(double)];
    int32 have = 0;
    while (have < static_cast<int32>(sizeof(bytes))) {
      int32 got = 0;
      if (state->read(bytes + have, static_cast<int32>(sizeof(bytes)) - have, &got) != kResultOk) return kResultFalse;
      if (got <= 0) return kResultFalse;
      have += got;
    }
    std::memcpy(&gain_, bytes, sizeof(gain_));
    return kResultOk;
  }

  ParamValue gain_ = 1.0;
  IComponentHandler* handler_ = nullptr;
};

class FakeFactory : public Counted, public IPluginFactory {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (!same(iid, FUnknown::iid) && !same(iid, IPluginFactory::iid)) return kNoInterface;
    *obj = static_cast<IPluginFactory*>(this);
    up();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return up(); }
  uint32 PLUGIN_API release() override;

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
    if (info == nullptr) return kInvalidArgument;
    *info = PFactoryInfo{};
    copyText(info->vendor, sizeof(info->vendor), "Refhost Fakes");
    copyText(info->url, sizeof(info->url), "https://fakes.invalid");
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
  }
  int32 PLUGIN_API countClasses() override { return 1; }
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
    if (info == nullptr) return kInvalidArgument;
    *info = PClassInfo{};
    if (index != 0) return kResultFalse;
    std::memcpy(info->cid, kFakeCid, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copyText(info->category, sizeof(info->category), kVstAudioEffectClass);
    copyText(info->name, sizeof(info->name), "Fake Gain");
    return kResultOk;
  }
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) return kInvalidArgument;
    if (std::memcmp(cid, kFakeCid, sizeof(TUID)) != 0) return kNoInterface;
    auto* c = new FakeComponent();
    const tresult r = c->queryInterface(iid, obj);
    c->release();
    return r;
  }
};

std::atomic<FakeFactory*> factory{nullptr};

uint32 FakeFactory::release() {
  FakeFactory* self = this;
  const uint32 n = down();
  if (n == 0) factory.compare_exchange_strong(self, nullptr);
  return n;
}

}  // namespace

NUVREL_EXPORT bool ModuleEntry(void*) { return true; }
NUVREL_EXPORT bool ModuleExit() { return true; }
NUVREL_EXPORT IPluginFactory* GetPluginFactory() {
  if (FakeFactory* f = factory.load()) {
    f->addRef();
    return f;
  }
  auto* f = new FakeFactory();
  factory.store(f);
  return f;
}
// Factories, components and views alive now: 0 once a host has released everything.
NUVREL_EXPORT int RefhostFakeLiveObjects() { return liveObjects.load(); }
