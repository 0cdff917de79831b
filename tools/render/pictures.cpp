#include "tools/render/pictures.h"

#include <algorithm>
#include <cmath>

#include "framework/text/text.h"
#include "plugins/tarnwick/chart/plots.h"
#include "plugins/tarnwick/editor/editor.h"
#include "plugins/tarnwick/editor/offscreen.h"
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
          const auto at = FindName(names, name);
          if (!at) return std::nullopt;
          return p->max > 0 ? double(*at) / p->max : 0;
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

std::string decibels(double v) { return v > 0 ? text::Sprintf("+%.0f", v) : text::Sprintf("%.0f", v); }

std::string frequencyTick(double f) {
  return f >= 1000 ? text::Sprintf("%gk", f / 1000) : text::Sprintf("%g", f);
}

}  // namespace

Result<tarnwick::crossoverResponse> LocalPlugin::MeasureResponse(double rate) {
  auto r = tarnwick::measureCrossover(*effect_, rate);
  if (!r) return errors::Fail(errors::Wrap("render", r.error()));
  return r;
}

Result<raster::Image> LocalPlugin::Plot(const PlotOptions& options) {
  if (!(options.scale >= editorkit::defaultMinScale && options.scale <= editorkit::defaultMaxScale)) {
    return errors::Fail(errors::New(text::Sprintf("render: scale %s is outside %s..%s",
                                                  text::FormatFloat(options.scale).c_str(),
                                                  text::FormatFloat(editorkit::defaultMinScale).c_str(),
                                                  text::FormatFloat(editorkit::defaultMaxScale).c_str())));
  }
  // Measuring leaves the values taken as they were, so the saturation curves read the same copy.
  tarnwick::scratchProcessor shown(effect_->ed);
  shown.Take(tarnwick::shownValuesOf(*effect_));
  auto measured = shown.MeasureCrossover(options.rate);
  if (!measured) return errors::Fail(errors::Wrap("render", measured.error()));
  const tarnwick::crossoverResponse& r = *measured;
  const double heard = r.splitHz;

  chart::Plot response;
  response.title = "Crossover: magnitude response";
  response.area = tarnwick::chart::responsePlot(r, 560, 300, 480);
  response.x = {frequencyTick, "Frequency (Hz)"};
  response.y = {decibels, "dB"};
  response.legend = {"Low band", "High band", "Sum"};
  response.markerLabels = {hertz(heard)};

  chart::Plot transfer;
  transfer.title = "Band saturation";
  transfer.area = tarnwick::chart::transferPlot(shown, 300, 300, 200);
  auto plain = [](double v) { return text::Sprintf("%g", v); };
  transfer.x = {plain, "Input level"};
  transfer.y = {plain, "Output"};
  auto driveText = [&](uint32_t id) {
    const tarnwick::processorView view(*effect_);
    const param::Parameter& q = view.Control(id);
    return tarnwick::readout(id, q, view.Touched(id) ? q.GetNormalized() : -1);
  };
  transfer.legend = {"Low " + driveText(tarnwick::lowDriveID), "High " + driveText(tarnwick::highDriveID), "Clean"};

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
