#pragma once
// One LV2 plug-in instance: a runtime instance behind the handle a host holds, its port
// connections, and the host's calls translated into the runtime's. A control port's value goes
// the road a VST3 host value goes: its parameter's Normalize, then the runtime's change, at the
// start of the run that finds it new.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/param/param.h"
#include "framework/runtime/instance.h"
#include "lv2/wrapper/classes.h"
#include "lv2/wrapper/handle.h"

namespace nuvrel::lv2 {

// The block length the runtime is set up for when the host tells none; longer runs are cut into
// pieces of this length.
inline constexpr int32_t defaultBlockLength = 8192;
// [instantiation] The class's runtime instance as every LV2 instance of it starts: made from a
// new processor, with no host calls behind its notices, initialized. None when it cannot be.
std::unique_ptr<runtime::Instance> NewRuntime(const Class& cls);

class PluginInstance {
 public:
  // [instantiation] None when the class's processor cannot be made or set up at this rate.
  static std::unique_ptr<PluginInstance> New(const Class& cls, double sampleRate, const LV2_Feature* const* features);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // [audio thread] Keeps the pointer only; ports past the last are ignored.
  void Connect(uint32_t port, void* data);
  // [instantiation]
  void Activate();
  void Deactivate();
  // [audio thread] Reads the control ports, then runs the frames in pieces of at most the block
  // length set up; then, for a host that offered queue_draw, tells it when the inline display's
  // picture changed.
  void Run(uint32_t frames);
  // [UI thread] While runs go on: the inline display's picture, which stays valid until the next
  // call or cleanup; none for a class without one, or with nothing to show at that size.
  InlineDisplaySurface* RenderInline(uint32_t maxWidth, uint32_t maxHeight);

  // [state] The runtime's state bytes under the class's key, as an atom:Chunk; concurrent runs
  // are allowed. No URID map at instantiation: ERR_NO_FEATURE.
  LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle);
  // [instantiation] The state under the class's key, or a fresh instance's state when the host
  // has none of ours. A value of another type, one too long or one the runtime refuses changes
  // nothing and answers ERR_BAD_TYPE, ERR_NO_SPACE or ERR_UNKNOWN. The next run reads every
  // control port again: a host that writes back the values it saved changes nothing.
  LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);


 private:
  PluginInstance() = default;
  void readControls(runtime::Instance::Block& block);
  float* const* pieces(size_t first, size_t count, uint32_t offset);

  // First, so that a UI given the handle through instance access finds the runtime instance.
  SharedHandle shared{};
  std::unique_ptr<runtime::Instance> rt;
  int32_t blockLength = defaultBlockLength;
  size_t audioInputs = 0;
  std::vector<float*> audio;  // inputs, then outputs
  std::vector<float*> piece;  // the run's piece of each audio port
  struct control {
    const float* port;
    param::Parameter* parameter;
    uint32_t lastBits;  // the value last taken, as bits
    bool taken;
  };
  std::vector<control> controls;
  std::atomic<bool> readAll{false};
  LV2_URID stateKey = 0;
  LV2_URID chunkType = 0;
  std::vector<uint8_t> freshState;
  // After rt, which holds the processor it shows.
  std::unique_ptr<InlineDisplay> display;
  const InlineDisplayQueue* queueDraw = nullptr;
  InlineDisplaySurface picture{};
};

}  // namespace nuvrel::lv2
