#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "framework/text/text.h"
#include "tools/render/render.h"

namespace nuvrel::render {

namespace sb = Steinberg;

namespace {

bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// Bundle

Result<std::shared_ptr<Bundle>> Bundle::Open(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    return errors::Fail(errors::New(text::Sprintf("render: no bundle at %s", path.c_str())));
  }
  // A bare shared object is accepted too, for modules built outside a bundle.
  std::string binary = path;
  if (fs::is_directory(path, ec)) {
    binary = refhost::BundleBinary(path);
    if (!fs::exists(binary, ec)) {
      return errors::Fail(errors::New(
          text::Sprintf("render: %s is not a Linux VST3 bundle: %s is missing", path.c_str(), binary.c_str())));
    }
  }
  auto module = refhost::Module::Load(binary);
  if (!module) return errors::Fail(errors::Wrap(text::Sprintf("render: load bundle %s", path.c_str()), module.error()));
  std::shared_ptr<Bundle> b(new Bundle());
  b->path_ = path;
  b->module_ = std::move(*module);
  return b;
}

// ---------------------------------------------------------------------------------------------
// Plugin

Result<std::unique_ptr<Plugin>> Plugin::Create(std::shared_ptr<const Bundle> bundle, std::string_view className) {
  const auto classes = bundle->Classes();
  std::vector<std::string> names;
  const refhost::ClassInfo* found = nullptr;
  for (const auto& c : classes) {
    if (c.category != kVstAudioEffectClass) continue;
    names.push_back(c.name);
    if (c.name == className) found = &c;
  }
  if (found == nullptr) {
    return errors::Fail(errors::New(text::Sprintf("render: no class %s in %s (classes: %s)",
                                                  text::Quote(className).c_str(), bundle->Path().c_str(),
                                                  QuotedList(names).c_str())));
  }
  auto inst = bundle->Module().CreateInstance(found->cid);
  if (!inst) {
    return errors::Fail(errors::Wrap(text::Sprintf("render: create %s", text::Quote(className).c_str()), inst.error()));
  }
  std::unique_ptr<Plugin> p(new Plugin());
  p->bundle_ = std::move(bundle);
  p->instance_ = std::move(*inst);
  p->className_ = std::string(className);
  auto fail = [&](const std::string& why) {
    return errors::Fail(errors::New(
        text::Sprintf("render: %s: %s", text::Quote(className).c_str(), why.c_str())));
  };
  if (!p->instance_.processor) return fail("the class has no audio processor");
  if (!p->instance_.controller) return fail("the class has no edit controller");

  if (auto r = p->instance_.component->initialize(nullptr); r != sb::kResultOk) {
    return fail(text::Sprintf("initialize returned %d", static_cast<int>(r)));
  }
  p->initialized_ = true;
  if (p->instance_.SeparateController()) {
    if (auto r = p->instance_.controller->initialize(nullptr); r != sb::kResultOk) {
      return fail(text::Sprintf("controller initialize returned %d", static_cast<int>(r)));
    }
  }

  auto& ctl = *p->instance_.controller;
  const sb::int32 count = p->instance_.ParameterCount();
  for (sb::int32 i = 0; i < count; ++i) {
    auto info = p->instance_.ParameterInfo(i);
    if (!info) return fail(info.error().Text());
    Parameter prm;
    prm.id = info->id;
    prm.title = refhost::FromString128(info->title);
    prm.shortTitle = refhost::FromString128(info->shortTitle);
    prm.units = refhost::FromString128(info->units);
    prm.flags = info->flags;
    prm.steps = info->stepCount;
    prm.min = ctl.normalizedParamToPlain(prm.id, 0);
    prm.max = ctl.normalizedParamToPlain(prm.id, 1);
    prm.defaultNormalized = info->defaultNormalizedValue;
    p->parameters_.push_back(std::move(prm));
  }
  return p;
}

Plugin::~Plugin() {
  if (initialized_) instance_.Terminate();
}

Result<Parameter> FindParameter(const std::vector<Parameter>& parameters, std::string_view className,
                                std::string_view name) {
  using Field = std::string Parameter::*;
  using Match = bool (*)(std::string_view, std::string_view);
  const Match exact = [](std::string_view a, std::string_view b) { return a == b; };
  // Exact titles, then exact short titles, before either ignoring case.
  for (Match match : {exact, &equalFold}) {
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

Result<double> NormalizedValue(const Parameter& p, std::string_view value, const std::function<double(double)>& toNormalized,
                               const std::function<std::optional<double>(std::string_view)>& parseText) {
  double plain = 0;
  if (ParseNumber(value, plain)) {
    const double lo = std::min(p.min, p.max);
    const double hi = std::max(p.min, p.max);
    if (plain < lo || plain > hi) {
      return errors::Fail(errors::New(text::Sprintf("%s value %s is outside %s..%s", text::Quote(p.title).c_str(),
                                                    text::FormatFloat(plain).c_str(), text::FormatFloat(lo).c_str(),
                                                    text::FormatFloat(hi).c_str())));
    }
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

Result<Parameter> Plugin::Find(std::string_view name) const { return FindParameter(parameters_, className_, name); }

Result<double> Plugin::Normalized(const Parameter& p, std::string_view value) {
  return NormalizedValue(
      p, value, [&](double plain) { return instance_.controller->plainParamToNormalized(p.id, plain); },
      [&](std::string_view text) -> std::optional<double> {
        auto n = instance_.ParamValue(p.id, text);
        if (!n) return std::nullopt;
        return *n;
      });
}

Error Plugin::Set(std::string_view name, std::string_view value) {
  auto p = Find(name);
  if (!p) return errors::Wrap("render", p.error());
  auto n = Normalized(*p, value);
  if (!n) return errors::Wrap("render", n.error());
  return setNormalized(*p, *n, value);
}

Error Plugin::setNormalized(const Parameter& p, double normalized, std::string_view what) {
  if (auto r = instance_.controller->setParamNormalized(p.id, normalized); r != sb::kResultOk) {
    return errors::New(text::Sprintf("render: set %s to %s: setParamNormalized returned %d",
                                     text::Quote(p.title).c_str(), text::Quote(what).c_str(), static_cast<int>(r)));
  }
  if (instance_.SeparateController()) processorSettings_.emplace_back(p.id, normalized);
  return {};
}

double Plugin::Value(sv::ParamID id) const { return instance_.controller->getParamNormalized(id); }

std::string Plugin::ValueText(sv::ParamID id) {
  auto s = instance_.ParamString(id, Value(id));
  return s ? *s : std::string();
}

std::vector<std::string> Plugin::Programs() const {
  std::vector<std::string> out;
  auto& units = instance_.units;
  if (!units || units->getProgramListCount() < 1) return out;
  sv::ProgramListInfo list{};
  if (units->getProgramListInfo(0, list) != sb::kResultOk) return out;
  for (sb::int32 i = 0; i < list.programCount; ++i) {
    sv::String128 name{};
    if (units->getProgramName(list.id, i, name) != sb::kResultOk) break;
    out.push_back(refhost::FromString128(name));
  }
  return out;
}

Error Plugin::SelectProgram(std::string_view name) {
  const auto programs = Programs();
  if (programs.empty()) {
    return errors::New(text::Sprintf("render: %s has no factory programs", text::Quote(className_).c_str()));
  }
  auto it = std::find(programs.begin(), programs.end(), name);
  if (it == programs.end()) {
    it = std::find_if(programs.begin(), programs.end(), [&](const std::string& p) { return equalFold(p, name); });
  }
  if (it == programs.end()) {
    return errors::New(text::Sprintf("render: %s has no program %s (programs: %s)", text::Quote(className_).c_str(),
                                     text::Quote(name).c_str(), QuotedList(programs).c_str()));
  }
  auto selector = std::find_if(parameters_.begin(), parameters_.end(),
                               [](const Parameter& p) { return (p.flags & sv::ParameterInfo::kIsProgramChange) != 0; });
  if (selector == parameters_.end()) {
    return errors::New(text::Sprintf("render: %s has programs but no program-change parameter",
                                     text::Quote(className_).c_str()));
  }
  const double index = static_cast<double>(it - programs.begin());
  const double n = instance_.controller->plainParamToNormalized(selector->id, index);
  return setNormalized(*selector, n, *it);
}

Result<std::vector<uint8_t>> Plugin::SaveState() {
  auto s = instance_.GetState();
  if (!s) return errors::Fail(errors::Wrap(text::Sprintf("render: save state of %s", text::Quote(className_).c_str()), s.error()));
  return s;
}

Error Plugin::LoadState(const std::vector<uint8_t>& bytes) {
  return errors::Wrap(text::Sprintf("render: load state into %s", text::Quote(className_).c_str()),
                      instance_.SetState(bytes));
}

Result<Audio> Plugin::Render(const Audio& input, const RenderOptions& options) {
  const std::string cls = text::Quote(className_);
  if (rendered_) return errors::Fail(errors::New(text::Sprintf("render: %s has already rendered", cls.c_str())));
  if (options.blockSize < 1 || options.blockSize > (1 << 20)) {
    return errors::Fail(errors::New(text::Sprintf("render: block size %d is outside 1..%d", options.blockSize, 1 << 20)));
  }
  if (input.channels.size() != 1 && input.channels.size() != 2) {
    return errors::Fail(errors::New(text::Sprintf("render: the input has %d channels; only mono and stereo are played",
                                                  static_cast<int>(input.channels.size()))));
  }

  struct Change {
    size_t sample;
    sv::ParamID id;
    double value;
  };
  const size_t frames = input.Frames();
  std::vector<Change> changes;
  for (const auto& [id, value] : processorSettings_) changes.push_back({0, id, value});
  for (const auto& pt : options.automation) {
    const auto ctx = text::Sprintf("render: automation line %d", pt.line);
    auto p = Find(pt.parameter);
    if (!p) return errors::Fail(errors::Wrap(ctx, p.error()));
    auto n = Normalized(*p, pt.value);
    if (!n) return errors::Fail(errors::Wrap(ctx, n.error()));
    const double at = std::round(pt.seconds * options.rate);
    // Changes at or past the end have nothing left to act on.
    if (!(at >= 0 && at < static_cast<double>(frames))) continue;
    changes.push_back({static_cast<size_t>(at), p->id, *n});
  }
  // The points come ordered by time, so the changes are ordered by sample.

  rendered_ = true;
  sv::ProcessSetup setup{sv::kOffline, sv::kSample32, options.blockSize, options.rate};
  if (auto r = instance_.processor->setupProcessing(setup); r != sb::kResultOk) {
    return errors::Fail(errors::New(text::Sprintf("render: %s refuses the sample rate %s Hz (setupProcessing returned %d)",
                                                  cls.c_str(), text::FormatFloat(options.rate).c_str(),
                                                  static_cast<int>(r))));
  }
  if (auto r = instance_.component->setActive(true); r != sb::kResultOk) {
    return errors::Fail(errors::New(text::Sprintf("render: activate %s: setActive returned %d", cls.c_str(), static_cast<int>(r))));
  }
  if (auto r = instance_.processor->setProcessing(true); r != sb::kResultOk && r != sb::kNotImplemented) {
    instance_.component->setActive(false);
    return errors::Fail(errors::New(text::Sprintf("render: start %s: setProcessing returned %d", cls.c_str(), static_cast<int>(r))));
  }

  Audio out;
  out.rate = options.rate;
  out.channels.assign(2, std::vector<float>(frames));
  refhost::ProcessBuffers buffers(options.blockSize);
  auto& context = buffers.Context();
  context.state = sv::ProcessContext::kPlaying;
  context.sampleRate = options.rate;
  const auto& left = input.channels[0];
  const auto& right = input.channels[input.channels.size() > 1 ? 1 : 0];
  size_t next = 0;
  Error failure;
  for (size_t pos = 0; pos < frames;) {
    const size_t n = std::min(frames - pos, static_cast<size_t>(options.blockSize));
    if (static_cast<size_t>(buffers.NumSamples()) != n) buffers.SetNumSamples(static_cast<sb::int32>(n));
    std::copy_n(left.begin() + static_cast<ptrdiff_t>(pos), n, buffers.Input(0));
    std::copy_n(right.begin() + static_cast<ptrdiff_t>(pos), n, buffers.Input(1));
    auto& in = buffers.InputChanges();
    in.Clear();
    for (; next < changes.size() && changes[next].sample < pos + n; ++next) {
      in.Add(changes[next].id, static_cast<sb::int32>(changes[next].sample - pos), changes[next].value);
    }
    context.projectTimeSamples = static_cast<sv::TSamples>(pos);
    if (auto r = instance_.Process(buffers); r != sb::kResultOk) {
      failure = errors::New(text::Sprintf("render: %s: process returned %d at sample %zu", cls.c_str(),
                                          static_cast<int>(r), pos));
      break;
    }
    std::copy_n(buffers.Output(0), n, out.channels[0].begin() + static_cast<ptrdiff_t>(pos));
    std::copy_n(buffers.Output(1), n, out.channels[1].begin() + static_cast<ptrdiff_t>(pos));
    pos += n;
    if (options.progress) options.progress(static_cast<double>(pos) / static_cast<double>(frames));
  }
  instance_.processor->setProcessing(false);
  instance_.component->setActive(false);
  if (failure) return errors::Fail(failure);
  return out;
}

// ---------------------------------------------------------------------------------------------
// State round trip

Error StateRoundTrip(const std::shared_ptr<const Bundle>& bundle, Plugin& configured) {
  const std::string cls = text::Quote(configured.ClassName());
  auto saved = configured.SaveState();
  if (!saved) return saved.error();
  auto fresh = Plugin::Create(bundle, configured.ClassName());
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
