#include "tests/lv2/host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace nuvrel::lv2test {

World& World::Get() {
  static World w;
  return w;
}

World::World() : world_(NUVREL_LV2_BUNDLE) {}

const LilvPlugin* World::Plugin(const char* uri) {
  return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_.Lilv()), Node(uri));
}

Signal TestSignal(size_t frames, double rate, uint32_t seed) {
  Signal s{std::vector<float>(frames), std::vector<float>(frames)};
  uint32_t noise = seed;
  for (size_t i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double n = double(noise >> 8) / double(1u << 24) - 0.5;
    const double t = double(i) / rate;
    s.left[i] = float(0.5 * std::sin(2 * std::numbers::pi * 110 * t) + 0.3 * std::sin(2 * std::numbers::pi * 1760 * t) +
                      0.05 * n);
    s.right[i] = float(0.6 * std::sin(2 * std::numbers::pi * 220 * t + 1) + 0.2 * std::sin(2 * std::numbers::pi * 5000 * t));
  }
  return s;
}

testing::AssertionResult SameBits(const Signal& a, const Signal& b) {
  const size_t n = std::min(a.Frames(), b.Frames());
  for (size_t i = 0; i < n; ++i) {
    if (std::bit_cast<uint32_t>(a.left[i]) != std::bit_cast<uint32_t>(b.left[i]) ||
        std::bit_cast<uint32_t>(a.right[i]) != std::bit_cast<uint32_t>(b.right[i]))
      return testing::AssertionFailure() << "first difference at frame " << i;
  }
  if (a.Frames() != b.Frames())
    return testing::AssertionFailure() << "first difference at frame " << n << " (" << a.Frames() << " and "
                                        << b.Frames() << " frames)";
  return testing::AssertionSuccess() << "the same bits over " << n << " frames";
}

Host::Host(const char* uri, double rate, Features f) : uri_(uri) {
  World& w = World::Get();
  plugin_ = w.Plugin(uri);
  if (!plugin_) throw std::runtime_error(std::string("no plug-in ") + uri + " in the bundle");
  URIDs& ids = w.Ids();
  if (f.map) {
    mapFeature_ = {LV2_URID__map, ids.MapFeature()};
    unmapFeature_ = {LV2_URID__unmap, f.unmapWithoutData ? nullptr : ids.UnmapFeature()};
    features_.push_back(&mapFeature_);
    features_.push_back(&unmapFeature_);
  }
  if (f.maxBlockLength > 0) {
    maxBlockLength_ = int32_t(f.maxBlockLength);
    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, ids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), ids.Map(LV2_ATOM__Int),
         &maxBlockLength_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    optionsFeature_ = {LV2_OPTIONS__options, options_.data()};
    features_.push_back(&optionsFeature_);
  }
  if (f.boundedBlockLength) {
    boundedFeature_ = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    features_.push_back(&boundedFeature_);
  }
  if (f.queueDraw) {
    // As a mixer strip's: called from run, it takes no lock and asks for no memory.
    queueDraw_ = {this, [](void* self) {
                    static_cast<Host*>(self)->queueDraws_.fetch_add(1, std::memory_order_relaxed);
                  }};
    queueDrawFeature_ = {lv2::inlineDisplayQueueDrawURI, &queueDraw_};
    features_.push_back(&queueDrawFeature_);
  }
  features_.push_back(nullptr);

  instance_ = lilv_plugin_instantiate(plugin_, rate, features_.data());
  if (!instance_) throw std::runtime_error(std::string("no instance of ") + uri);
  const uint32_t n = lilv_plugin_get_num_ports(plugin_);
  std::vector<float> defaults(n);
  lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
  controls_.assign(n, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
    portIndex_[lilv_node_as_string(lilv_port_get_symbol(plugin_, port))] = i;
    const bool audio = lilv_port_is_a(plugin_, port, w.Node(LV2_CORE__AudioPort));
    const bool input = lilv_port_is_a(plugin_, port, w.Node(LV2_CORE__InputPort));
    (audio ? (input ? inputs_ : outputs_) : controlPorts_).push_back(i);
    if (!audio) controls_[i] = defaults[i];
  }
}

Host::~Host() {
  if (instance_) lilv_instance_free(instance_);
}

float& Host::Control(const std::string& symbol) {
  auto it = portIndex_.find(symbol);
  if (it == portIndex_.end()) throw std::runtime_error(uri_ + " has no port " + symbol);
  return controls_[it->second];
}

void Host::ConnectControls() {
  for (uint32_t i : controlPorts_) lilv_instance_connect_port(instance_, i, &controls_[i]);
}

void Host::Activate() {
  ConnectControls();
  lilv_instance_activate(instance_);
}

void Host::Deactivate() { lilv_instance_deactivate(instance_); }

void Host::Run(const Signal& in, Signal& out, size_t at, uint32_t frames, bool inPlace) {
  for (size_t c = 0; c < 2; ++c) {
    float* o = out.Channel(c) + at;
    const float* i = (c == 0 ? in.left.data() : in.right.data()) + at;
    if (inPlace) std::copy(i, i + frames, o);
    lilv_instance_connect_port(instance_, inputs_[c], inPlace ? o : const_cast<float*>(i));
    lilv_instance_connect_port(instance_, outputs_[c], o);
  }
  lilv_instance_run(instance_, frames);
}

Signal Host::Render(const Signal& in, std::span<const Point> points, std::span<const uint32_t> pattern, bool inPlace) {
  const size_t frames = in.Frames();
  Signal out{std::vector<float>(frames), std::vector<float>(frames)};
  size_t at = 0, p = 0, k = 0;
  for (;;) {
    for (; p < points.size() && points[p].frame <= at; ++p) Control(points[p].symbol) = points[p].value;
    if (at >= frames) break;
    const size_t next = p < points.size() ? std::min(points[p].frame, frames) : frames;
    while (at < next) {
      const uint32_t n = pattern.empty() ? uint32_t(next - at) : uint32_t(std::min<size_t>(pattern[k++ % pattern.size()], next - at));
      Run(in, out, at, n, inPlace);
      at += n;
    }
  }
  return out;
}

void Host::setValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
  Host& h = *static_cast<Host*>(self);
  if (type != World::Get().Ids().Map(LV2_ATOM__Float) || size != sizeof(float)) {
    ++h.nonFloatValues_;
    return;
  }
  std::memcpy(&h.Control(symbol), value, sizeof(float));
}

const void* Host::getValue(const char* symbol, void* self, uint32_t* size, uint32_t* type) {
  Host& h = *static_cast<Host*>(self);
  *size = sizeof(float);
  *type = World::Get().Ids().Map(LV2_ATOM__Float);
  return &h.Control(symbol);
}

std::string Host::SaveState() {
  World& w = World::Get();
  LilvState* st = lilv_state_new_from_instance(plugin_, instance_, w.Ids().MapFeature(), nullptr, nullptr, nullptr,
                                               nullptr, getValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                               features_.data());
  if (!st) throw std::runtime_error("lilv made no state of " + uri_);
  char* text = lilv_state_to_string(w.Lilv(), w.Ids().MapFeature(), w.Ids().UnmapFeature(), st,
                                    "urn:nuvrel:lv2test:state", nullptr);
  std::string s = text ? text : "";
  lilv_free(text);
  lilv_state_free(st);
  return s;
}

void Host::RestoreState(const std::string& turtle, bool writePorts) {
  World& w = World::Get();
  LilvState* st = lilv_state_new_from_string(w.Lilv(), w.Ids().MapFeature(), turtle.c_str());
  if (!st) throw std::runtime_error("lilv read no state from the text");
  lilv_state_restore(st, instance_, writePorts ? setValue : nullptr, this, 0, features_.data());
  lilv_state_free(st);
}

void Host::ApplyPreset(const char* presetURI) {
  World& w = World::Get();
  LilvNode* preset = lilv_new_uri(w.Lilv(), presetURI);
  lilv_world_load_resource(w.Lilv(), preset);
  LilvState* st = lilv_state_new_from_world(w.Lilv(), w.Ids().MapFeature(), preset);
  lilv_node_free(preset);
  if (!st) throw std::runtime_error(std::string("no preset ") + presetURI);
  lilv_state_restore(st, instance_, setValue, this, 0, features_.data());
  lilv_state_free(st);
}

const LV2_State_Interface* Host::stateInterface() const {
  return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
}

const lv2::InlineDisplaySurface* Host::RenderInline(uint32_t w, uint32_t h) {
  const auto* iface = static_cast<const lv2::InlineDisplayInterface*>(
      lilv_instance_get_extension_data(instance_, lv2::inlineDisplayInterfaceURI));
  return iface && iface->render ? iface->render(lilv_instance_get_handle(instance_), w, h) : nullptr;
}

namespace {

struct stateValue {
  LV2_URID key;
  std::optional<std::span<const uint8_t>> given;
  LV2_URID type;
  std::vector<uint8_t> stored;
  int stores = 0;
};

}  // namespace

std::optional<std::vector<uint8_t>> Host::SavedBytes(LV2_State_Status* status) {
  const LV2_State_Interface* iface = stateInterface();
  if (!iface) return std::nullopt;
  stateValue v{World::Get().Ids().Map((uri_ + "#state").c_str()), std::nullopt, 0, {}, 0};
  const LV2_State_Status s = iface->save(
      lilv_instance_get_handle(instance_),
      [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) {
        auto& v = *static_cast<stateValue*>(h);
        if (key != v.key) return LV2_STATE_ERR_NO_PROPERTY;
        v.stored.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
        ++v.stores;
        return LV2_STATE_SUCCESS;
      },
      &v, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
  if (status) *status = s;
  if (s != LV2_STATE_SUCCESS || v.stores != 1) return std::nullopt;
  return v.stored;
}

LV2_State_Status Host::RestoreBytes(std::optional<std::span<const uint8_t>> bytes, LV2_URID type) {
  const LV2_State_Interface* iface = stateInterface();
  if (!iface) return LV2_STATE_ERR_UNKNOWN;
  stateValue v{World::Get().Ids().Map((uri_ + "#state").c_str()), bytes, type, {}, 0};
  return iface->restore(
      lilv_instance_get_handle(instance_),
      [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
        auto& v = *static_cast<stateValue*>(h);
        if (key != v.key || !v.given) return nullptr;
        *size = v.given->size();
        *type = v.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return v.given->data();
      },
      &v, 0, features_.data());
}

}  // namespace nuvrel::lv2test
