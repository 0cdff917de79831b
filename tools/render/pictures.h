#pragma once
// Pictures of a class without a bundle, a host or a window: its editor painted offscreen and a
// chart of its crossover and band saturation. They are made by the effect's own code, linked
// into the tool (the code the bundle is built from), so they need no X server and show the
// panel, skin, rasterizer and fonts the plug-in paints with, and the filters it plays through.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/plugin/contract.h"
#include "tools/render/render.h"
#include "ui/raster/image.h"

namespace tarnwick {
class processor;
}

namespace nuvrel::render {

// What an editor picture shows besides the values; knobs by their parameter names.
struct EditorShot {
  double scale = 1;    // the host's content scale
  std::string focus;   // the knob with the keyboard focus; empty: none
  std::string typing;  // "KNOB" or "KNOB=TEXT": that knob's readout open for typing TEXT
};

struct PlotOptions {
  double rate = 48000;  // the host rate the audio path runs at
  double scale = 1;
};

// The crossover of a class as the audio path runs it at a host rate, measured on its own cuts.
struct Response {
  double rate = 0;                 // the host rate
  std::vector<double> low, high;   // impulse responses of the bands at that rate
  double setHz = 0;                // the frequency setting; 0 for Feldspan's untouched control
  double designRate = 0;           // the rate the cuts are designed for
  double splitHz = 0;              // where the bands split at the host rate
  int order = 0;

  // Magnitudes in dB at a frequency below half the rate.
  double LowDb(double hz) const;
  double HighDb(double hz) const;
  double SumDb(double hz) const;
};

// One instance of a class made in this process, with its values set by name as Plugin sets
// them through a host: the same names, value texts and program names.
class LocalPlugin {
 public:
  // The classes the tool carries, in the module's order.
  static std::vector<std::string> Classes();
  // An empty name is the first class.
  static Result<std::unique_ptr<LocalPlugin>> Create(std::string_view className);
  ~LocalPlugin();

  const std::string& ClassName() const { return className_; }
  // The 16 bytes the module's factory reports for the class.
  const std::array<uint8_t, 16>& ClassID() const { return classID_; }
  bool HasEditor() const;
  const std::vector<Parameter>& Parameters() const { return parameters_; }
  Error Set(const Setting& s);
  double Value(uint32_t id) const;

  // The editor's frame at the shot's scale, RGBA, its physical size.
  Result<raster::Image> Screenshot(const EditorShot& shot);
  Result<Response> MeasureResponse(double rate);
  // The crossover's band responses and their sum, measured on the class's own cuts, beside
  // the two bands' saturation curves.
  Result<raster::Image> Plot(const PlotOptions& options);

 private:
  LocalPlugin() = default;
  Result<uint32_t> knob(std::string_view name) const;

  std::string className_;
  std::array<uint8_t, 16> classID_{};
  std::unique_ptr<plugin::Processor> owner_;
  tarnwick::processor* effect_ = nullptr;
  std::vector<Parameter> parameters_;
};

// Writes an RGBA PNG; the error names the file.
Error WritePicture(const std::string& path, const raster::Image& img);

// One picture PaintSnapshots wrote.
struct Snapshot {
  std::string path;
  std::string className;
  double scale = 1;
  int width = 0, height = 0;
};

// What a host's plug-in browser shows before it loads the module: the editor of every class that
// has one, at its defaults, as dir/<CID>_snapshot.png (scale 1) and dir/<CID>_snapshot_2.0x.png
// (scale 2), CID being the class ID in 32 upper-case hexadecimal digits, byte by byte. The
// folder must exist.
Result<std::vector<Snapshot>> PaintSnapshots(const std::string& dir);

}  // namespace nuvrel::render
