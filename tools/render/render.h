#pragma once
// Offline rendering through a VST3 bundle: opens the bundle through its entry points, creates
// one instance of a class, sets parameters and programs by name, and runs audio through it in
// fixed blocks with sample-accurate automation. Shared by the render and demo tools and their
// tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/errors/errors.h"
#include "tools/vst3host/refhost.h"

namespace nuvrel::render {

using errors::Error;
using errors::Result;

// ---------------------------------------------------------------------------------------------
// Audio

// A stereo (or mono) signal of 32-bit float samples, one vector per channel.
struct Audio {
  double rate = 0;
  std::vector<std::vector<float>> channels;

  size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Reads any file libsndfile understands into 32-bit floats.
Result<Audio> ReadAudio(const std::string& path);
// Writes by the file's extension: .wav and .aif/.aiff as 32-bit float, .flac as 24-bit integer
// (FLAC has no float samples). The rate must be a positive whole number of Hz.
Error WriteAudio(const std::string& path, const Audio& audio);
// The extension check of WriteAudio alone, so a tool can refuse an output before rendering.
Error CheckOutputType(const std::string& path);

// A stereo bass-and-chords phrase, the same for the same rate and length.
Audio DemoPhrase(double rate, double seconds);

struct Level {
  double peakDb = 0;  // dBFS of the largest sample magnitude
  double rmsDb = 0;   // dBFS of the RMS over all channels
};
// Silence measures as -infinity.
Level Measure(const Audio& audio);

// Names for a message: each in double quotes, separated by commas.
std::string QuotedList(const std::vector<std::string>& names);

// ---------------------------------------------------------------------------------------------
// Settings and automation

// "Name=Value": the name as the plug-in titles it, the value a plain number or a value text
// (a program name for the program parameter, for example).
struct Setting {
  std::string parameter;
  std::string value;
};
Result<Setting> ParseSetting(std::string_view arg);

// The whole of `s` read as a finite number; false for anything else.
bool ParseNumber(std::string_view s, double& out);

// One line of an automation file: "seconds parameter value". The parameter name may contain
// blanks; the value is the last word.
struct AutomationPoint {
  double seconds = 0;
  std::string parameter;
  std::string value;
  int line = 0;
};
// Blank lines and lines starting with '#' are skipped. The points come back ordered by time,
// lines with the same time in file order.
Result<std::vector<AutomationPoint>> ParseAutomation(std::string_view text);
Result<std::vector<AutomationPoint>> ReadAutomation(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Bundle and plug-in

namespace sv = Steinberg::Vst;

class Bundle {
 public:
  // path is the .vst3 bundle directory (its binary is Contents/x86_64-linux/<name>.so).
  static Result<std::shared_ptr<Bundle>> Open(const std::string& path);

  const std::string& Path() const { return path_; }
  refhost::Module& Module() const { return *module_; }
  std::vector<refhost::ClassInfo> Classes() const { return module_->Classes(); }

 private:
  Bundle() = default;
  std::string path_;
  std::unique_ptr<refhost::Module> module_;
};

struct Parameter {
  sv::ParamID id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  int32_t flags = 0;
  int32_t steps = 0;
  double min = 0;  // plain value at normalized 0
  double max = 0;  // plain value at normalized 1
  double defaultNormalized = 0;
};

// By title, then by short title, then either ignoring letter case. The error lists the titles;
// the "render: " prefix is left to the caller.
Result<Parameter> FindParameter(const std::vector<Parameter>& parameters, std::string_view className,
                                std::string_view name);
// The normalized value of a plain number, checked against the parameter's range and mapped by
// toNormalized, or of a value text, read by parseText (none when the text means nothing).
Result<double> NormalizedValue(const Parameter& p, std::string_view value,
                               const std::function<double(double plain)>& toNormalized,
                               const std::function<std::optional<double>(std::string_view text)>& parseText);

// Reports the fraction of a render done so far, 0..1.
using Progress = std::function<void(double done)>;

struct RenderOptions {
  double rate = 48000;
  int32_t blockSize = 512;
  std::vector<AutomationPoint> automation;
  Progress progress;  // optional
};

// One initialized instance of a class. It renders once: a second render would start from the
// filter history the first one left behind.
class Plugin {
 public:
  static Result<std::unique_ptr<Plugin>> Create(std::shared_ptr<const Bundle> bundle, std::string_view className);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const std::string& ClassName() const { return className_; }
  const std::vector<Parameter>& Parameters() const { return parameters_; }
  // By title, then by short title, then either ignoring letter case. Find and Normalized leave
  // the "render: " prefix to their callers, which add their own context.
  Result<Parameter> Find(std::string_view name) const;
  // The normalized value of a plain number (checked against the range) or of a value text.
  Result<double> Normalized(const Parameter& p, std::string_view value);
  Error Set(std::string_view name, std::string_view value);
  Error Set(const Setting& s) { return Set(s.parameter, s.value); }
  double Value(sv::ParamID id) const;
  // The text the plug-in shows for a parameter's current value.
  std::string ValueText(sv::ParamID id);

  // The factory program names; empty for a class without programs.
  std::vector<std::string> Programs() const;
  Error SelectProgram(std::string_view name);

  Result<std::vector<uint8_t>> SaveState();
  Error LoadState(const std::vector<uint8_t>& bytes);

  // Runs input (mono is played on both channels) through the plug-in at options.rate.
  Result<Audio> Render(const Audio& input, const RenderOptions& options);

 private:
  Plugin() = default;
  Error setNormalized(const Parameter& p, double normalized, std::string_view what);

  std::shared_ptr<const Bundle> bundle_;  // outlives instance_: the module holds its code
  refhost::Instance instance_;
  std::string className_;
  std::vector<Parameter> parameters_;
  // A processor apart from its controller hears of settings only through the first block.
  std::vector<std::pair<sv::ParamID, double>> processorSettings_;
  bool initialized_ = false;
  bool rendered_ = false;
};

// The factory information and every class with its class ID, one line each.
Result<std::string> DescribeFactory(const Bundle& bundle);
// Parameters (ID, title, range, unit, current value text) and factory programs.
std::string DescribeClass(Plugin& plugin);

// Saves the state of a configured instance, loads it into a fresh instance of the same class and
// compares the fresh instance's state and every parameter value with the original's. An error
// says what differed.
Error StateRoundTrip(const std::shared_ptr<const Bundle>& bundle, Plugin& configured);

}  // namespace nuvrel::render
