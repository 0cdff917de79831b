#pragma once
// A small LV2 host on Debian's lilv for the tests: the build's bundle in a world of its own (never
// the plug-ins installed in ~/.lv2), instances with the features a host chooses to offer, control
// ports it writes, runs of any length at any frame of a signal, in place or not, and state through
// lilv as hosts keep it or through the plug-in's state interface directly.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lv2/inlinedisplay/inlinedisplay.h"
#include "tests/lv2/classes.h"
#include "tools/lv2host/urids.h"
#include "tools/lv2host/world.h"

namespace nuvrel::lv2test {

using lv2host::URIDs;

// The build's bundle and the system's vocabularies, loaded once: the build's plug-ins even where
// a package or an install holds the same URIs.
class World {
 public:
  static World& Get();
  LilvWorld* Lilv() { return world_.Lilv(); }
  URIDs& Ids() { return ids_; }
  // The plug-in of uri in the bundle, or none.
  const LilvPlugin* Plugin(const char* uri);
  // A node owned by the world, for lookups.
  const LilvNode* Node(const char* uri) { return world_.Node(uri); }

 private:
  World();
  lv2host::World world_;
  URIDs ids_;
};

// What a host offers an instance.
struct Features {
  bool map = true;
  bool unmapWithoutData = false;  // as lv2file does
  int64_t maxBlockLength = 0;     // an options feature with bufsz:maxBlockLength when above 0
  bool boundedBlockLength = false;
  bool queueDraw = false;  // the inline display's feature, counting the plug-in's calls
};

struct Signal {
  std::vector<float> left, right;
  size_t Frames() const { return left.size(); }
  float* Channel(size_t c) { return c == 0 ? left.data() : right.data(); }
};

// Two channels of a deterministic mix of tones and noise, continuing over its length.
Signal TestSignal(size_t frames, double rate, uint32_t seed = 1);
// Bit for bit: NaNs and signed zeros count. A failure names the first frame that differs.
testing::AssertionResult SameBits(const Signal& a, const Signal& b);

// A control port's value, written before the run that starts at its frame.
struct Point {
  size_t frame;
  const char* symbol;
  float value;
};

class Host {
 public:
  explicit Host(const char* uri, double rate = 48000, Features features = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  LilvInstance* Instance() const { return instance_; }
  const LilvPlugin* Plugin() const { return plugin_; }
  // The control port of symbol, which starts at its default; the audio ports stay unconnected
  // until a run.
  float& Control(const std::string& symbol);
  void ConnectControls();
  void Activate();
  void Deactivate();
  // Runs frames of the signal from frame `at`: the audio ports connected there, to `out` or, in
  // place, to `out` alone after the input was copied into it.
  void Run(const Signal& in, Signal& out, size_t at, uint32_t frames, bool inPlace);

  // The whole signal: each point's value written before the run that starts at its frame, and
  // between points runs of the lengths of `pattern` in turn (one run to the next point when it is
  // empty; a 0 in it is a run of no frame).
  Signal Render(const Signal& in, std::span<const Point> points = {}, std::span<const uint32_t> pattern = {},
                bool inPlace = false);

  // State as hosts keep it: lilv's state of the instance with every control port's value, as the
  // Turtle text lilv writes and reads back.
  std::string SaveState();
  // lilv's restore of a state in that text, with every port value it holds written to the control
  // ports (or not, for hosts that keep port values themselves).
  void RestoreState(const std::string& turtle, bool writePorts = true);
  // A preset of the bundle by URI, as hosts apply one. Values of another type than atom:Float
  // are counted and not written.
  void ApplyPreset(const char* presetURI);
  int NonFloatValues() const { return nonFloatValues_; }

  // The plug-in's state interface directly: its save under its key, and a restore that offers
  // one value of any type under that key (or none).
  std::optional<std::vector<uint8_t>> SavedBytes(LV2_State_Status* status = nullptr);
  LV2_State_Status RestoreBytes(std::optional<std::span<const uint8_t>> bytes, LV2_URID type);

  // The inline display as a mixer strip asks for it: the picture at most w wide and h high, or
  // none (no interface, or nothing to show); and how often the plug-in has called queue_draw.
  const lv2::InlineDisplaySurface* RenderInline(uint32_t w, uint32_t h);
  int QueueDraws() const { return queueDraws_.load(std::memory_order_relaxed); }

 private:
  static void setValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
  static const void* getValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
  const LV2_State_Interface* stateInterface() const;

  std::string uri_;
  const LilvPlugin* plugin_ = nullptr;
  LilvInstance* instance_ = nullptr;
  std::vector<const LV2_Feature*> features_;
  LV2_Feature mapFeature_{}, unmapFeature_{}, optionsFeature_{}, boundedFeature_{}, queueDrawFeature_{};
  lv2::InlineDisplayQueue queueDraw_{};
  std::atomic<int> queueDraws_{0};
  std::vector<LV2_Options_Option> options_;
  int32_t maxBlockLength_ = 0;
  std::map<std::string, uint32_t> portIndex_;
  std::vector<float> controls_;  // by port index; audio ports' entries unused
  std::vector<uint32_t> inputs_, outputs_, controlPorts_;
  int nonFloatValues_ = 0;
};

}  // namespace nuvrel::lv2test
