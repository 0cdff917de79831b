#include <algorithm>
#include <cmath>
#include <filesystem>

#include "framework/text/text.h"
#include "tools/render/vst3/bundle.h"

namespace nuvrel::render {

namespace sb = Steinberg;
namespace sv = Steinberg::Vst;

namespace {

// Known from the program's start; nothing refers to this, hence the whole-archive link.
[[maybe_unused]] const bool added = AddFormat({"VST3", {".vst3", ".so"}, &vst3Bundle::Open});

// One initialized instance of a class through the reference host.
class vst3Plugin final : public Plugin {
 public:
  static Result<std::unique_ptr<Plugin>> Create(std::shared_ptr<const vst3Bundle> bundle, const refhost::ClassInfo& c);
  ~vst3Plugin() override;
  vst3Plugin(const vst3Plugin&) = delete;
  vst3Plugin& operator=(const vst3Plugin&) = delete;

  using Plugin::Set;
  Error Set(std::string_view name, std::string_view value) override;
  double Value(uint32_t id) const override;
  std::string ValueText(uint32_t id) override;
  std::string_view ProgramsName() const override { return "programs"; }
  std::vector<std::string> Programs() const override;
  Error SelectProgram(std::string_view name) override;
  Result<std::vector<uint8_t>> SaveState() override;
  Error LoadState(const std::vector<uint8_t>& bytes) override;

 private:
  vst3Plugin() = default;
  // A setting as its parameter's normalized value: of a plain number (checked against the range)
  // or of a value text.
  Result<Change> resolve(std::string_view name, std::string_view value) override;
  Result<Audio> render(const Audio& input, const RenderOptions& options, const std::vector<Change>& automation) override;
  Error setNormalized(sv::ParamID id, double normalized, std::string_view what);

  std::shared_ptr<const vst3Bundle> bundle_;  // outlives instance_: the module holds its code
  refhost::Instance instance_;
  // A processor apart from its controller hears of settings only through the first block.
  std::vector<std::pair<sv::ParamID, double>> processorSettings_;
  bool initialized_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bundle

Result<std::shared_ptr<Bundle>> vst3Bundle::Open(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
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
  std::shared_ptr<vst3Bundle> b(new vst3Bundle());
  b->path_ = path;
  b->module_ = std::move(*module);
  return b;
}

std::vector<refhost::ClassInfo> vst3Bundle::effects() const {
  std::vector<refhost::ClassInfo> out;
  for (const auto& c : module_->Classes()) {
    if (c.category == kVstAudioEffectClass) out.push_back(c);
  }
  return out;
}

std::vector<std::string> vst3Bundle::Classes() const {
  std::vector<std::string> names;
  for (const auto& c : effects()) names.push_back(c.name);
  return names;
}

Result<std::unique_ptr<Plugin>> vst3Bundle::create(size_t index) const {
  return vst3Plugin::Create(shared_from_this(), effects()[index]);
}

// ---------------------------------------------------------------------------------------------
// Plugin

Result<std::unique_ptr<Plugin>> vst3Plugin::Create(std::shared_ptr<const vst3Bundle> bundle,
                                                  const refhost::ClassInfo& c) {
  const std::string& className = c.name;
  auto inst = bundle->Module().CreateInstance(c.cid);
  if (!inst) {
    return errors::Fail(errors::Wrap(text::Sprintf("render: create %s", text::Quote(className).c_str()), inst.error()));
  }
  std::unique_ptr<vst3Plugin> p(new vst3Plugin());
  p->bundle_ = std::move(bundle);
  p->instance_ = std::move(*inst);
  p->className_ = className;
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

vst3Plugin::~vst3Plugin() {
  if (initialized_) instance_.Terminate();
}

Result<Change> vst3Plugin::resolve(std::string_view name, std::string_view value) {
  auto p = Find(name);
  if (!p) return errors::Fail(p.error());
  auto n = NormalizedValue(
      *p, value, [&](double plain) { return instance_.controller->plainParamToNormalized(p->id, plain); },
      [&](std::string_view text) -> std::optional<double> {
        auto parsed = instance_.ParamValue(p->id, text);
        if (!parsed) return std::nullopt;
        return *parsed;
      });
  if (!n) return errors::Fail(n.error());
  return Change{0, p->id, *n};
}

Error vst3Plugin::Set(std::string_view name, std::string_view value) {
  auto c = resolve(name, value);
  if (!c) return errors::Wrap("render", c.error());
  return setNormalized(c->id, c->value, value);
}

Error vst3Plugin::setNormalized(sv::ParamID id, double normalized, std::string_view what) {
  if (auto r = instance_.controller->setParamNormalized(id, normalized); r != sb::kResultOk) {
    // Every ID set is one of parameters_.
    const Parameter* p = parameterOf(id);
    return errors::New(text::Sprintf("render: set %s to %s: setParamNormalized returned %d",
                                     text::Quote(p->title).c_str(), text::Quote(what).c_str(), static_cast<int>(r)));
  }
  if (instance_.SeparateController()) processorSettings_.emplace_back(id, normalized);
  return {};
}

double vst3Plugin::Value(uint32_t id) const { return instance_.controller->getParamNormalized(id); }

std::string vst3Plugin::ValueText(uint32_t id) {
  auto s = instance_.ParamString(id, Value(id));
  return s ? *s : std::string();
}

std::vector<std::string> vst3Plugin::Programs() const {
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

Error vst3Plugin::SelectProgram(std::string_view name) {
  const auto programs = Programs();
  if (programs.empty()) {
    return errors::New(text::Sprintf("render: %s has no factory programs", text::Quote(className_).c_str()));
  }
  const auto at = FindName(programs, name);
  if (!at) {
    return errors::New(text::Sprintf("render: %s has no program %s (programs: %s)", text::Quote(className_).c_str(),
                                     text::Quote(name).c_str(), QuotedList(programs).c_str()));
  }
  auto selector = std::find_if(parameters_.begin(), parameters_.end(),
                               [](const Parameter& p) { return (p.flags & sv::ParameterInfo::kIsProgramChange) != 0; });
  if (selector == parameters_.end()) {
    return errors::New(text::Sprintf("render: %s has programs but no program-change parameter",
                                     text::Quote(className_).c_str()));
  }
  const double n = instance_.controller->plainParamToNormalized(selector->id, static_cast<double>(*at));
  return setNormalized(selector->id, n, programs[*at]);
}

Result<std::vector<uint8_t>> vst3Plugin::SaveState() {
  auto s = instance_.GetState();
  if (!s) return errors::Fail(errors::Wrap(text::Sprintf("render: save state of %s", text::Quote(className_).c_str()), s.error()));
  return s;
}

Error vst3Plugin::LoadState(const std::vector<uint8_t>& bytes) {
  return errors::Wrap(text::Sprintf("render: load state into %s", text::Quote(className_).c_str()),
                      instance_.SetState(bytes));
}

Result<Audio> vst3Plugin::render(const Audio& input, const RenderOptions& options, const std::vector<Change>& automation) {
  const std::string cls = text::Quote(className_);
  const size_t frames = input.Frames();
  std::vector<Change> changes;
  for (const auto& [id, value] : processorSettings_) changes.push_back({0, id, value});
  changes.insert(changes.end(), automation.begin(), automation.end());

  markRendered();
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

}  // namespace nuvrel::render
