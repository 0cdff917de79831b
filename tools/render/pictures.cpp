#include "tools/render/pictures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "framework/text/text.h"
#include "plugins/tarnwick/editor/editor.h"
#include "plugins/tarnwick/editor/offscreen.h"
#include "plugins/tarnwick/engine/curves.h"
#include "plugins/tarnwick/engine/processor.h"
#include "plugins/tarnwick/engine/tarnwick.h"
#include "tools/render/chart.h"
#include "ui/editorkit/editorkit.h"
#include "ui/pngfile/pngfile.h"

namespace nuvrel::render {

namespace {

// "1.00 kHz" from 999.5 Hz up, "440 Hz" below: the editor's readout.
std::string hertz(double f) {
  if (f >= 999.5) return text::Sprintf("%.2f kHz", f / 1000);
  return text::Sprintf("%.0f Hz", f);
}

}  // namespace

std::vector<std::string> LocalPlugin::Classes() {
  std::vector<std::string> out;
  for (const tarnwick::edition& e : tarnwick::editions) out.push_back(e.name);
  return out;
}

Result<std::unique_ptr<LocalPlugin>> LocalPlugin::Create(std::string_view className) {
  const auto names = Classes();
  const auto it = className.empty() ? names.begin() : std::find(names.begin(), names.end(), className);
  if (it == names.end()) {
    return errors::Fail(errors::New(text::Sprintf("render: no class %s (classes: %s)", text::Quote(className).c_str(),
                                                  QuotedList(names).c_str())));
  }
  std::unique_ptr<LocalPlugin> p(new LocalPlugin());
  p->className_ = *it;
  const auto plugin = tarnwick::NewPlugin(int(it - names.begin()));
  p->classID_ = plugin->GetInfo().UID();
  p->owner_ = plugin->CreateProcessor();
  p->effect_ = &tarnwick::effectOf(*p->owner_);
  for (const param::Parameter* q : p->owner_->GetParameters().All()) {
    p->parameters_.push_back({q->ID, q->Name, q->ShortName, q->Unit, int32_t(q->Flags), q->StepCount, q->Denormalize(0),
                              q->Denormalize(1), q->DefaultValue});
  }
  // The program list is a parameter to a host too, under the same title.
  if (auto* programs = dynamic_cast<tarnwick::programProcessor*>(p->owner_.get())) {
    const plugin::FactoryProgramList list = programs->FactoryPrograms();
    const int32_t last = std::max<int32_t>(int32_t(list.Names.size()) - 1, 0);
    p->parameters_.push_back({list.ParameterID, "Program", "Program", "", int32_t(param::IsProgramChange), last, 0,
                              double(last), 0});
  }
  return p;
}

LocalPlugin::~LocalPlugin() = default;

Error LocalPlugin::Set(const Setting& s) {
  auto p = FindParameter(parameters_, className_, s.parameter);
  if (!p) return errors::Wrap("render", p.error());
  if ((p->flags & int32_t(param::IsProgramChange)) != 0) {
    auto& programs = dynamic_cast<tarnwick::programProcessor&>(*owner_);
    const auto names = programs.FactoryPrograms().Names;
    auto n = NormalizedValue(
        *p, s.value, [&](double plain) { return p->max > 0 ? plain / p->max : 0; },
        [&](std::string_view name) -> std::optional<double> {
          auto at = std::find(names.begin(), names.end(), name);
          if (at == names.end()) {
            at = std::find_if(names.begin(), names.end(), [&](const std::string& x) { return text::EqualFold(x, name); });
          }
          if (at == names.end()) return std::nullopt;
          return p->max > 0 ? double(at - names.begin()) / p->max : 0;
        });
    if (!n) return errors::Wrap("render", n.error());
    programs.ApplyFactoryProgram(int32_t(std::lround(*n * p->max)));
    return {};
  }
  param::Parameter& q = *owner_->GetParameters().Get(p->id);
  auto n = NormalizedValue(
      *p, s.value, [&](double plain) { return q.Normalize(plain); },
      [&](std::string_view value) -> std::optional<double> {
        auto v = q.ParseValue(std::string(value));
        if (!v) return std::nullopt;
        return *v;
      });
  if (!n) return errors::Wrap("render", n.error());
  // As the host's setParamNormalized lands: the value, then the processor hears of it and of the
  // value it replaced.
  const double previous = q.GetNormalized();
  q.SetNormalized(*n);
  if (auto* c = dynamic_cast<plugin::ControllerParameterProcessor*>(owner_.get()))
    c->ControllerParameterChanged(p->id, q.GetNormalized(), previous);
  return {};
}

double LocalPlugin::Value(uint32_t id) const { return owner_->GetParameters().GetNormalized(id).first; }

Result<uint32_t> LocalPlugin::knob(std::string_view name) const {
  std::vector<Parameter> knobs;
  for (const Parameter& p : parameters_) {
    if ((p.flags & int32_t(param::IsProgramChange)) == 0) knobs.push_back(p);
  }
  auto p = FindParameter(knobs, className_, name);
  if (!p) return errors::Fail(errors::Wrap("render", p.error()));
  return p->id;
}

bool LocalPlugin::HasEditor() const { return effect_->ed.editor; }

Result<raster::Image> LocalPlugin::Screenshot(const EditorShot& shot) {
  if (!HasEditor()) {
    std::vector<std::string> withEditor;
    for (const tarnwick::edition& e : tarnwick::editions)
      if (e.editor) withEditor.push_back(e.name);
    return errors::Fail(errors::New(text::Sprintf(
        "render: %s has no editor (hosts show its parameters with their own controls); the classes with one: %s",
        text::Quote(className_).c_str(), QuotedList(withEditor).c_str())));
  }
  tarnwick::editorPose pose;
  pose.scale = shot.scale;
  if (!shot.focus.empty()) {
    auto id = knob(shot.focus);
    if (!id) return errors::Fail(id.error());
    pose.focus = *id;
  }
  if (!shot.typing.empty()) {
    const auto eq = shot.typing.find('=');
    auto id = knob(std::string_view(shot.typing).substr(0, eq));
    if (!id) return errors::Fail(id.error());
    pose.typing = *id;
    if (eq != std::string::npos) pose.typed = shot.typing.substr(eq + 1);
  }
  auto img = tarnwick::paintEditor(*effect_, pose);
  if (!img) return errors::Fail(errors::Wrap(text::Sprintf("render: %s", text::Quote(className_).c_str()), img.error()));
  return img;
}

namespace {

// |H(f)| in dB of an impulse response at a rate, by direct summation at that one frequency.
double magnitudeDb(const std::vector<double>& h, double rate, double f) {
  const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi * f / rate);
  std::complex<double> z = 1, sum = 0;
  for (size_t n = 0; n < h.size(); n++) {
    sum += h[n] * z;
    z *= turn;
    if ((n & 1023) == 1023) z /= std::abs(z);  // keep the phasor on the unit circle
  }
  return 20 * std::log10(std::max(std::abs(sum), 1e-12));
}

// The response without its silent tail: what follows holds less than 1e-16 of the energy.
size_t audibleLength(const std::vector<double>& a, const std::vector<double>& b) {
  double total = 0;
  for (size_t i = 0; i < a.size(); i++) total += a[i] * a[i] + b[i] * b[i];
  double tail = 0;
  size_t n = a.size();
  while (n > 64) {
    const double e = a[n - 1] * a[n - 1] + b[n - 1] * b[n - 1];
    if (tail + e > total * 1e-16) break;
    tail += e;
    n--;
  }
  return n;
}

const raster::Color lowColour{214, 98, 24, 255};
const raster::Color highColour{28, 106, 160, 255};
const raster::Color sumColour{38, 24, 16, 255};
const raster::Color markColour{168, 36, 28, 255};
const raster::Color cleanColour{150, 140, 128, 255};

std::string decibels(double v) { return v > 0 ? text::Sprintf("+%.0f", v) : text::Sprintf("%.0f", v); }

std::string frequencyTick(double f) {
  return f >= 1000 ? text::Sprintf("%gk", f / 1000) : text::Sprintf("%g", f);
}

}  // namespace

double Response::LowDb(double hz) const { return magnitudeDb(low, rate, hz); }
double Response::HighDb(double hz) const { return magnitudeDb(high, rate, hz); }
double Response::SumDb(double hz) const {
  std::vector<double> sum(low.size());
  for (size_t i = 0; i < sum.size(); i++) sum[i] = low[i] + high[i];
  return magnitudeDb(sum, rate, hz);
}

Result<Response> LocalPlugin::MeasureResponse(double rate) {
  if (!(rate >= 8000 && rate <= 768000)) {
    return errors::Fail(errors::New(
        text::Sprintf("render: the rate %s Hz is outside 8000..768000", text::FormatFloat(rate).c_str())));
  }
  auto bands = tarnwick::measureBands(*effect_, rate, size_t(std::ceil(2 * rate)));
  if (!bands) return errors::Fail(errors::Wrap(text::Sprintf("render: %s", text::Quote(className_).c_str()), bands.error()));
  const size_t n = audibleLength(bands->low, bands->high);
  Response r;
  r.rate = rate;
  r.low.assign(bands->low.begin(), bands->low.begin() + ptrdiff_t(n));
  r.high.assign(bands->high.begin(), bands->high.begin() + ptrdiff_t(n));
  const tarnwick::crossoverSetting c = tarnwick::crossoverOf(*effect_);
  r.setHz = c.frequency;
  r.designRate = c.designRate;
  r.order = c.order;
  // The cuts know only the rate they are designed for: at another rate they split elsewhere.
  r.splitHz = c.frequency * rate / c.designRate;
  return r;
}

Result<raster::Image> LocalPlugin::Plot(const PlotOptions& options) {
  if (!(options.scale >= editorkit::defaultMinScale && options.scale <= editorkit::defaultMaxScale)) {
    return errors::Fail(errors::New(text::Sprintf("render: scale %s is outside %s..%s",
                                                  text::FormatFloat(options.scale).c_str(),
                                                  text::FormatFloat(editorkit::defaultMinScale).c_str(),
                                                  text::FormatFloat(editorkit::defaultMaxScale).c_str())));
  }
  auto measured = MeasureResponse(options.rate);
  if (!measured) return errors::Fail(measured.error());
  const Response& r = *measured;
  std::vector<double> sum(r.low.size());
  for (size_t i = 0; i < sum.size(); i++) sum[i] = r.low[i] + r.high[i];
  const double heard = r.splitHz;

  chart::Plot response;
  response.title = "Crossover: magnitude response";
  response.width = 560;
  response.height = 300;
  response.x = {20, 20000, true, {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}, frequencyTick, "Frequency (Hz)"};
  response.y = {-60, 12, false, {-60, -48, -36, -24, -12, 0, 12}, decibels, "dB"};
  chart::Series low{"Low band", lowColour, 2.2, false, {}}, high{"High band", highColour, 2.2, false, {}};
  chart::Series total{"Sum", sumColour, 2.6, false, {}};
  constexpr int points = 480;
  for (int i = 0; i <= points; i++) {
    const double f = 20 * std::pow(1000.0, double(i) / points);
    if (f >= options.rate / 2) break;
    const double clampLo = response.y.from - 30, clampHi = response.y.to + 30;
    auto at = [&](const std::vector<double>& h) {
      return raster::Point{f, std::clamp(magnitudeDb(h, options.rate, f), clampLo, clampHi)};
    };
    low.points.push_back(at(r.low));
    high.points.push_back(at(r.high));
    total.points.push_back(at(sum));
  }
  response.series = {low, high, total};
  if (heard >= 20 && heard <= 20000) response.markers.push_back({heard, hertz(heard), markColour});

  chart::Plot transfer;
  transfer.title = "Band saturation";
  transfer.width = 300;
  transfer.height = 300;
  auto plain = [](double v) { return text::Sprintf("%g", v); };
  transfer.x = {-2, 2, false, {-2, -1, 0, 1, 2}, plain, "Input level"};
  transfer.y = {-2, 2, false, {-2, -1, 0, 1, 2}, plain, "Output"};
  auto driveText = [&](uint32_t id) {
    const tarnwick::processorView view(*effect_);
    const param::Parameter& q = view.Control(id);
    return tarnwick::readout(id, q, view.Touched(id) ? q.GetNormalized() : -1);
  };
  chart::Series clean{"Clean", cleanColour, 1.5, true, {{-2, -2}, {2, 2}}};
  chart::Series lowCurve{"Low " + driveText(tarnwick::lowDriveID), lowColour, 2.6, false, {}};
  chart::Series highCurve{"High " + driveText(tarnwick::highDriveID), highColour, 2.2, true, {}};
  for (int i = 0; i <= 200; i++) {
    const double x = -2 + 4.0 * i / 200;
    lowCurve.points.push_back({x, tarnwick::bandTransfer(*effect_, tarnwick::lowDriveID, x)});
    highCurve.points.push_back({x, tarnwick::bandTransfer(*effect_, tarnwick::highDriveID, x)});
  }
  transfer.series = {lowCurve, highCurve, clean};

  chart::Chart ch;
  const std::string rate = text::Sprintf("%s kHz", text::FormatFloat(options.rate / 1000).c_str());
  if (r.setHz == 0) {
    ch.title = text::Sprintf("%s: crossover untouched (0 Hz), order %d, at %s", className_.c_str(), r.order, rate.c_str());
  } else {
    ch.title = text::Sprintf("%s: crossover %s, order %d, at %s", className_.c_str(), hertz(heard).c_str(), r.order,
                             rate.c_str());
  }
  ch.notes = {"Measured on the class's own filters: a unit impulse through each band, distortion aside."};
  std::string more;
  if (r.designRate != options.rate) {
    more = text::Sprintf("The cuts are designed for %s kHz whatever the host's rate",
                         text::FormatFloat(r.designRate / 1000).c_str());
    if (r.setHz > 0) {
      more += text::Sprintf(", so the %s setting splits at %s here", hertz(r.setHz).c_str(), hertz(heard).c_str());
    }
    more += ".";
  }
  if (r.setHz == 0) more += " Untouched, the crossover leaves the whole signal to the high band.";
  if (!more.empty()) ch.notes.push_back(more);
  ch.plots = {response, transfer};
  return chart::Draw(ch, options.scale);
}

Error WritePicture(const std::string& path, const raster::Image& img) {
  return errors::Wrap("render", pngfile::Write(path, img));
}

Result<std::vector<Snapshot>> PaintSnapshots(const std::string& dir) {
  // The scales hosts look for, with the suffix each is filed under.
  const struct {
    double scale;
    const char* suffix;
  } scales[] = {{1, ""}, {2, "_2.0x"}};
  std::vector<Snapshot> out;
  for (const std::string& name : LocalPlugin::Classes()) {
    auto plugin = LocalPlugin::Create(name);
    if (!plugin) return errors::Fail(plugin.error());
    if (!(*plugin)->HasEditor()) continue;
    const std::string cid = text::UpperHex((*plugin)->ClassID());
    for (const auto& s : scales) {
      auto img = (*plugin)->Screenshot({.scale = s.scale});
      if (!img) return errors::Fail(img.error());
      Snapshot shot{dir + "/" + cid + "_snapshot" + s.suffix + ".png", name, s.scale, img->Width, img->Height};
      if (auto err = WritePicture(shot.path, *img)) return errors::Fail(err);
      out.push_back(std::move(shot));
    }
  }
  return out;
}

}  // namespace nuvrel::render
