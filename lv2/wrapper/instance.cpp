#include "lv2/wrapper/instance.h"

#include <lv2/atom/atom.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <type_traits>

#include "framework/state/manager.h"
#include "lv2/wrapper/features.h"

namespace nuvrel::lv2 {

namespace {

// The longest state a host may hand back: the runtime's own limit on a processor's block, and
// room for the values beside it.
constexpr size_t maxStateSize = state::maxCustomStateSize + (size_t(1) << 20);

// LV2 hosts learn of values only through the ports, and an LV2 editor tells its host itself:
// nothing here has a host call to make.
struct silentNotices final : runtime::HostNotices {
  void ValuesChanged() override {}
  void EditBegun(uint32_t) override {}
  void EditPerformed(uint32_t, double) override {}
  void EditEnded(uint32_t) override {}
  errors::Error MarkDirty() override { return errors::ErrNotImplemented; }
  void LatencyChanged() override {}
  void ProgramNamesChanged(int32_t) override {}
};

silentNotices notices;

}  // namespace

std::unique_ptr<runtime::Instance> NewRuntime(const Class& cls) {
  if (!cls.plugin) return nullptr;
  std::unique_ptr<plugin::Processor> p = cls.plugin->CreateProcessor();
  if (!p) return nullptr;
  auto rt = runtime::Instance::New(std::move(p));
  if (!rt) return nullptr;
  (*rt)->SetNotices(&notices);
  if ((*rt)->Initialize()) return nullptr;
  return std::move(*rt);
}

std::unique_ptr<PluginInstance> PluginInstance::New(const Class& cls, double sampleRate,
                                                    const LV2_Feature* const* features) {
  static_assert(std::is_standard_layout_v<PluginInstance> && offsetof(PluginInstance, shared) == 0,
                "a UI with instance access reads the shared record at the handle");
  std::unique_ptr<PluginInstance> in(new PluginInstance);
  in->rt = NewRuntime(cls);
  if (!in->rt) return nullptr;
  in->shared.instance = in->rt.get();
  const HostFeatures host = ReadFeatures(features);
  if (host.maxBlockLength > 0) in->blockLength = int32_t(std::min<int64_t>(host.maxBlockLength, INT32_MAX));
  if (in->rt->SetupProcessing(sampleRate, in->blockLength)) {
    // A length the machine cannot hold: pieces of the usual one instead.
    in->blockLength = defaultBlockLength;
    if (in->rt->SetupProcessing(sampleRate, in->blockLength)) return nullptr;
  }
  if (host.map) {
    in->stateKey = host.map->map(host.map->handle, cls.StateKey().c_str());
    in->chunkType = host.map->map(host.map->handle, LV2_ATOM__Chunk);
  }
  auto fresh = in->rt->SaveState();
  if (!fresh) return nullptr;
  in->freshState = std::move(*fresh);
  if (cls.inlineDisplay) {
    in->display = cls.inlineDisplay(in->rt->Processor(), sampleRate);
    if (in->display) in->queueDraw = host.queueDraw;
  }

  in->audioInputs = cls.inputs.size();
  in->audio.assign(cls.AudioPortCount(), nullptr);
  in->piece.assign(cls.AudioPortCount(), nullptr);
  for (const ControlPort& c : cls.controls) {
    param::Parameter* parameter = in->rt->Parameters().Get(c.parameter);
    if (!parameter) return nullptr;
    in->controls.push_back({nullptr, parameter, 0, false});
  }
  return in;
}

PluginInstance::~PluginInstance() {
  if (rt) rt->Terminate();
}

void PluginInstance::Connect(uint32_t port, void* data) {
  if (port < audio.size()) {
    audio[port] = static_cast<float*>(data);
  } else if (port - audio.size() < controls.size()) {
    controls[port - audio.size()].port = static_cast<const float*>(data);
  }
}

void PluginInstance::Activate() {
  rt->SetActive(true);
  rt->SetProcessing(true);
}

void PluginInstance::Deactivate() {
  rt->SetProcessing(false);
  rt->SetActive(false);
}

void PluginInstance::readControls(runtime::Instance::Block& block) {
  const bool all = readAll.load(std::memory_order_acquire) && readAll.exchange(false, std::memory_order_acq_rel);
  for (control& c : controls) {
    if (all) c.taken = false;
    if (!c.port) continue;
    const float value = *c.port;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if (c.taken && bits == c.lastBits) continue;
    c.lastBits = bits;
    c.taken = true;
    if (const auto normalized = PortNormalized(*c.parameter, value)) block.AddChange(c.parameter->ID, 0, *normalized);
  }
}

float* const* PluginInstance::pieces(size_t first, size_t count, uint32_t offset) {
  for (size_t k = first; k < first + count; ++k) piece[k] = audio[k] ? audio[k] + offset : nullptr;
  return piece.data() + first;
}

void PluginInstance::Run(uint32_t frames) {
  const size_t outputs = audio.size() - audioInputs;
  uint32_t done = 0;
  do {
    const uint32_t n = std::min(frames - done, uint32_t(blockLength));
    runtime::Instance::Block block(*rt, int32_t(n));
    if (!block.Processing()) return;
    if (done == 0) readControls(block);
    block.MapInput(0, pieces(0, audioInputs, done), int32_t(audioInputs));
    block.MapOutput(0, pieces(audioInputs, outputs, done), int32_t(outputs));
    block.Run(nullptr);
    done += n;
  } while (done < frames);
  if (queueDraw && display->Due(frames)) queueDraw->queue_draw(queueDraw->handle);
}

InlineDisplaySurface* PluginInstance::RenderInline(uint32_t maxWidth, uint32_t maxHeight) {
  if (!display) return nullptr;
  picture = display->Render(maxWidth, maxHeight);
  return picture.data ? &picture : nullptr;
}

LV2_State_Status PluginInstance::Save(LV2_State_Store_Function store, LV2_State_Handle handle) {
  if (stateKey == 0 || chunkType == 0) return LV2_STATE_ERR_NO_FEATURE;
  if (!store) return LV2_STATE_ERR_UNKNOWN;
  auto bytes = rt->SaveState();
  if (!bytes) return LV2_STATE_ERR_UNKNOWN;
  return store(handle, stateKey, bytes->data(), bytes->size(), chunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status PluginInstance::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
  if (stateKey == 0 || chunkType == 0) return LV2_STATE_ERR_NO_FEATURE;
  if (!retrieve) return LV2_STATE_ERR_UNKNOWN;
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  const void* value = retrieve(handle, stateKey, &size, &type, &flags);
  std::span<const uint8_t> bytes = freshState;
  if (value) {
    if (type != chunkType) return LV2_STATE_ERR_BAD_TYPE;
    if (size > maxStateSize) return LV2_STATE_ERR_NO_SPACE;
    bytes = {static_cast<const uint8_t*>(value), size};
  }
  if (rt->LoadState(bytes)) return LV2_STATE_ERR_UNKNOWN;
  readAll.store(true, std::memory_order_release);
  return LV2_STATE_SUCCESS;
}

}  // namespace nuvrel::lv2
