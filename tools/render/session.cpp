#include <algorithm>
#include <cmath>
#include <filesystem>

#include "framework/text/text.h"
#include "tools/render/render.h"

namespace nuvrel::render {

namespace {

// [before main, then main thread] In the order the formats were added.
std::vector<Format>& formats() {
  static std::vector<Format> all;
  return all;
}

// ".vst3 or .so for VST3, ..."; "none" when no format is linked.
std::string knownExtensions() {
  std::string out;
  for (const Format& f : formats()) {
    std::string exts;
    for (const auto& e : f.extensions) exts += (exts.empty() ? "" : " or ") + e;
    out += (out.empty() ? "" : ", ") + exts + " for " + f.name;
  }
  return out.empty() ? "none" : out;
}

}  // namespace

bool AddFormat(Format format) {
  formats().push_back(std::move(format));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bundle

Result<std::shared_ptr<Bundle>> Bundle::Open(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    return errors::Fail(errors::New(text::Sprintf("render: no bundle at %s", path.c_str())));
  }
  std::string_view name = path;
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  const std::string extension = fs::path(name).extension().string();
  for (const Format& f : formats()) {
    if (std::find(f.extensions.begin(), f.extensions.end(), extension) != f.extensions.end()) return f.open(path);
  }
  return errors::Fail(errors::New(text::Sprintf("render: %s is not a plug-in bundle of a known type (use %s)",
                                                path.c_str(), knownExtensions().c_str())));
}

Result<std::unique_ptr<Plugin>> Bundle::Create(std::string_view className) const {
  const auto names = Classes();
  const auto it = std::find(names.begin(), names.end(), className);
  if (it == names.end()) {
    return errors::Fail(errors::New(text::Sprintf("render: no class %s in %s (classes: %s)",
                                                  text::Quote(className).c_str(), Path().c_str(),
                                                  QuotedList(names).c_str())));
  }
  return create(static_cast<size_t>(it - names.begin()));
}

// ---------------------------------------------------------------------------------------------
// Parameters by name

Result<Parameter> FindParameter(const std::vector<Parameter>& parameters, std::string_view className,
                                std::string_view name) {
  using Field = std::string Parameter::*;
  using Match = bool (*)(std::string_view, std::string_view);
  const Match exact = [](std::string_view a, std::string_view b) { return a == b; };
  // Exact titles, then exact short titles, before either ignoring case.
  for (Match match : {exact, &text::EqualFold}) {
    for (Field f : {&Parameter::title, &Parameter::shortTitle}) {
      for (const auto& p : parameters) {
        if (match(p.*f, name)) return p;
      }
    }
  }
  std::vector<std::string> titles;
  for (const auto& p : parameters) titles.push_back(p.title);
  return errors::Fail(errors::New(text::Sprintf("no parameter %s in %s (parameters: %s)", text::Quote(name).c_str(),
                                                text::Quote(className).c_str(), QuotedList(titles).c_str())));
}

std::optional<size_t> FindName(const std::vector<std::string>& names, std::string_view name) {
  for (bool fold : {false, true}) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (fold ? text::EqualFold(names[i], name) : names[i] == name) return i;
    }
  }
  return std::nullopt;
}

Error CheckRange(const Parameter& p, double plain) {
  const double lo = std::min(p.min, p.max);
  const double hi = std::max(p.min, p.max);
  if (plain >= lo && plain <= hi) return {};
  return errors::New(text::Sprintf("%s value %s is outside %s..%s", text::Quote(p.title).c_str(),
                                   text::FormatFloat(plain).c_str(), text::FormatFloat(lo).c_str(),
                                   text::FormatFloat(hi).c_str()));
}

Result<double> NormalizedValue(const Parameter& p, std::string_view value, const std::function<double(double)>& toNormalized,
                               const std::function<std::optional<double>(std::string_view)>& parseText) {
  double plain = 0;
  if (ParseNumber(value, plain)) {
    if (auto err = CheckRange(p, plain)) return errors::Fail(err);
    const double n = toNormalized(plain);
    if (!std::isfinite(n)) {
      return errors::Fail(errors::New(text::Sprintf("%s value %s has no normalized value",
                                                    text::Quote(p.title).c_str(), text::FormatFloat(plain).c_str())));
    }
    return std::clamp(n, 0.0, 1.0);
  }
  auto n = parseText(value);
  if (!n) {
    return errors::Fail(errors::New(text::Sprintf("%s has no value %s (give a plain number from %s to %s)",
                                                  text::Quote(p.title).c_str(), text::Quote(value).c_str(),
                                                  text::FormatFloat(p.min).c_str(), text::FormatFloat(p.max).c_str())));
  }
  return *n;
}

// ---------------------------------------------------------------------------------------------
// Rendering

Error CheckRenderInput(const Audio& input, const RenderOptions& options) {
  if (options.blockSize < 1 || options.blockSize > (1 << 20)) {
    return errors::New(text::Sprintf("render: block size %d is outside 1..%d", options.blockSize, 1 << 20));
  }
  if (input.channels.size() != 1 && input.channels.size() != 2) {
    return errors::New(text::Sprintf("render: the input has %d channels; only mono and stereo are played",
                                     static_cast<int>(input.channels.size())));
  }
  return {};
}

Result<std::vector<Change>> AutomationChanges(const RenderOptions& options, size_t frames, const Resolver& resolve) {
  std::vector<Change> changes;
  for (const auto& pt : options.automation) {
    auto c = resolve(pt.parameter, pt.value);
    if (!c) return errors::Fail(errors::Wrap(text::Sprintf("render: automation line %d", pt.line), c.error()));
    const double at = std::round(pt.seconds * options.rate);
    // Changes at or past the end have nothing left to act on.
    if (!(at >= 0 && at < static_cast<double>(frames))) continue;
    c->sample = static_cast<size_t>(at);
    changes.push_back(*c);
  }
  // The points come ordered by time, so the changes are ordered by sample.
  return changes;
}

const Parameter* Plugin::parameterOf(uint32_t id) const {
  auto p = std::find_if(parameters_.begin(), parameters_.end(), [&](const Parameter& q) { return q.id == id; });
  return p == parameters_.end() ? nullptr : &*p;
}

Result<Audio> Plugin::Render(const Audio& input, const RenderOptions& options) {
  if (rendered_) {
    return errors::Fail(errors::New(text::Sprintf("render: %s has already rendered", text::Quote(ClassName()).c_str())));
  }
  if (auto err = CheckRenderInput(input, options)) return errors::Fail(err);
  auto automation = AutomationChanges(options, input.Frames(),
                                      [this](std::string_view n, std::string_view v) { return resolve(n, v); });
  if (!automation) return errors::Fail(automation.error());
  return render(input, options, *automation);
}

// ---------------------------------------------------------------------------------------------
// State round trip

Error StateRoundTrip(const Bundle& bundle, Plugin& configured) {
  const std::string cls = text::Quote(configured.ClassName());
  auto saved = configured.SaveState();
  if (!saved) return saved.error();
  auto fresh = bundle.Create(configured.ClassName());
  if (!fresh) return fresh.error();
  if (auto err = (*fresh)->LoadState(*saved)) return err;
  auto again = (*fresh)->SaveState();
  if (!again) return again.error();
  if (*again != *saved) {
    size_t at = 0;
    while (at < again->size() && at < saved->size() && (*again)[at] == (*saved)[at]) ++at;
    return errors::New(text::Sprintf("render: %s state round trip: the restored instance saves %zu bytes, "
                                     "%zu were saved; they differ from byte %zu",
                                     cls.c_str(), again->size(), saved->size(), at));
  }
  for (const auto& p : configured.Parameters()) {
    const double want = configured.Value(p.id);
    const double got = (*fresh)->Value(p.id);
    if (want != got) {
      return errors::New(text::Sprintf("render: %s state round trip: %s is %s after restoring, %s before",
                                       cls.c_str(), text::Quote(p.title).c_str(), text::FormatFloat(got).c_str(),
                                       text::FormatFloat(want).c_str()));
    }
  }
  return {};
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    out += text::Quote(n);
  }
  return out;
}

}  // namespace nuvrel::render
