#pragma once
// Offline rendering through a plug-in bundle, whatever its format: opens the bundle, creates one
// instance of a class, sets parameters and programs by name, and runs audio through it in fixed
// blocks with sample-accurate automation. Each format implements Bundle and Plugin in a library
// of its own (tools/render/vst3/, tools/render/lv2/). Shared by the render and demo tools and
// their tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/errors/errors.h"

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

// The first frame at which two renders differ in any bit (NaNs and signed zeros count), 0 when
// their channels or lengths differ, none when they are the same.
std::optional<size_t> FirstDifference(const Audio& a, const Audio& b);

// Names for a message: each in double quotes, separated by commas.
std::string QuotedList(const std::vector<std::string>& names);

// ---------------------------------------------------------------------------------------------
// Settings and automation

// "Name=Value": the name as the plug-in titles it, the value a plain number or a value text
// (a program name for a VST3 program parameter, for example).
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
// Bundle and plug-in, whatever the format

struct Parameter {
  uint32_t id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  int32_t flags = 0;  // param::IsProgramChange and the like, the bits a VST3 host reads too
  int32_t steps = 0;
  double min = 0;  // plain value at normalized 0
  double max = 0;  // plain value at normalized 1
  double defaultNormalized = 0;
};

// A plain number within the parameter's range; an error that says the range otherwise.
Error CheckRange(const Parameter& p, double plain);

// By title, then by short title, then either ignoring letter case. The error lists the titles;
// the "render: " prefix is left to the caller.
Result<Parameter> FindParameter(const std::vector<Parameter>& parameters, std::string_view className,
                                std::string_view name);
// The index of the name matched exactly, else of the first ignoring letter case: how programs,
// presets and program names are picked.
std::optional<size_t> FindName(const std::vector<std::string>& names, std::string_view name);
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

// What every format refuses before it starts: a block size outside 1..2^20, an input that is
// neither mono nor stereo.
Error CheckRenderInput(const Audio& input, const RenderOptions& options);

// A parameter's value at a sample of the render.
struct Change {
  size_t sample = 0;
  uint32_t id = 0;
  double value = 0;  // as the format hands it to the plug-in: normalized, or plain
};
// A setting's parameter and value as the format hands it over, at sample 0; an error without the
// "render: " prefix.
using Resolver = std::function<Result<Change>(std::string_view parameter, std::string_view value)>;
// The automation's points as changes in sample order, each on the sample round(seconds * rate);
// points at or past the end of `frames` are left out. An error names the point's line.
Result<std::vector<Change>> AutomationChanges(const RenderOptions& options, size_t frames, const Resolver& resolve);

// One initialized instance of a class, as a host of the bundle's format drives it. It renders
// once: a second render would start from the filter history the first one left behind.
class Plugin {
 public:
  virtual ~Plugin() = default;

  const std::string& ClassName() const { return className_; }
  const std::vector<Parameter>& Parameters() const { return parameters_; }
  // By title, then by short title, then either ignoring letter case; the "render: " prefix is
  // left to the caller, which adds its own context.
  Result<Parameter> Find(std::string_view name) const { return FindParameter(Parameters(), ClassName(), name); }
  // A plain number (checked against the range) or a value text, as the host would set it (LV2
  // ports take plain numbers alone, or the labels of their scale points).
  virtual Error Set(std::string_view name, std::string_view value) = 0;
  Error Set(const Setting& s) { return Set(s.parameter, s.value); }
  // The normalized value (LV2: where the range puts the port's value, on a logarithmic scale for
  // a logarithmic port).
  virtual double Value(uint32_t id) const = 0;
  // The text the plug-in shows for a parameter's current value (LV2: the plain number).
  virtual std::string ValueText(uint32_t id) = 0;

  // What the format calls its factory programs, for messages: "programs", "presets".
  virtual std::string_view ProgramsName() const = 0;
  // The factory program names (LV2: the presets' labels, in their order); empty for a class
  // without programs.
  virtual std::vector<std::string> Programs() const = 0;
  virtual Error SelectProgram(std::string_view name) = 0;

  // The format's own state: the VST3 component's stream; LV2's state with every control port's
  // value, as the Turtle text hosts keep.
  virtual Result<std::vector<uint8_t>> SaveState() = 0;
  virtual Error LoadState(const std::vector<uint8_t>& bytes) = 0;

  // Runs input (mono is played on both channels) through the plug-in at options.rate.
  Result<Audio> Render(const Audio& input, const RenderOptions& options);

 protected:
  // Once the instance's state is spent: a render refused before then may be asked again.
  void markRendered() { rendered_ = true; }
  // The parameter of id, or nullptr.
  const Parameter* parameterOf(uint32_t id) const;

  // Set by the format as it creates the instance.
  std::string className_;
  std::vector<Parameter> parameters_;

 private:
  // A setting as the change the format hands over; an error without the "render: " prefix.
  virtual Result<Change> resolve(std::string_view name, std::string_view value) = 0;
  // Render past the checks every format makes, with the automation resolved.
  virtual Result<Audio> render(const Audio& input, const RenderOptions& options, const std::vector<Change>& automation) = 0;

  bool rendered_ = false;
};

// A plug-in bundle of some format, open.
class Bundle {
 public:
  // Through the format whose extension the path has (a trailing slash aside); the error says
  // which extensions the formats linked into the program take.
  static Result<std::shared_ptr<Bundle>> Open(const std::string& path);
  virtual ~Bundle() = default;

  virtual const std::string& Path() const = 0;
  // For messages: "VST3".
  virtual std::string_view FormatName() const = 0;
  // The names of the effect classes, in the bundle's order.
  virtual std::vector<std::string> Classes() const = 0;
  // The factory information (or the bundle's) and every class with its ID, one line each.
  virtual Result<std::string> Describe() const = 0;
  // An instance of the class named; the error lists the classes. The instance keeps the bundle
  // open.
  Result<std::unique_ptr<Plugin>> Create(std::string_view className) const;

 private:
  // The class Classes()[index].
  virtual Result<std::unique_ptr<Plugin>> create(size_t index) const = 0;
};

// A plug-in format, found by the extension of a bundle's path. A format's library (beside this
// one, in a folder named for the format) adds its format when its objects are initialized, so a
// program links it whole.
struct Format {
  std::string name;                     // for messages: "VST3"
  std::vector<std::string> extensions;  // ".vst3"
  Result<std::shared_ptr<Bundle>> (*open)(const std::string& path);
};
// [before main] Always true, for the initializer of a namespace-scope constant.
bool AddFormat(Format format);

// Parameters (ID, title, range, unit, current value text) and factory programs.
std::string DescribeClass(Plugin& plugin);

// Saves the state of a configured instance, loads it into a fresh instance of the same class and
// compares the fresh instance's state and every parameter value with the original's. An error
// says what differed.
Error StateRoundTrip(const Bundle& bundle, Plugin& configured);

}  // namespace nuvrel::render
