#include "plugins/tarnwick/engine/processor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/bus/bus.h"
#include "framework/text/text.h"
#include "plugins/tarnwick/engine/view.h"

namespace tarnwick {

namespace errors = nuvrel::errors;
namespace param = nuvrel::param;
namespace plugin = nuvrel::plugin;
namespace process = nuvrel::process;
namespace state = nuvrel::state;
namespace text = nuvrel::text;

const errors::Error errInvalidEditState = errors::New("invalid Feldspan edit state");

namespace {

std::string legacyText(double plain, double minimum, bool edited) {
  if (plain == minimum && !edited) return "0";
  return text::Sprintf("%.4g", roundToFloat(plain));
}

// The range and unit of each control; names and defaults are the edition's.
struct controlRange {
  double min;
  double max;
  const char* unit;
};

constexpr std::array<controlRange, controlCount> controlRanges{{
    {minFrequency, maxFrequency, "Hz"},
    {minOrder, maxOrder, ""},
    {0, 100, "%"},
    {0, 100, "%"},
}};

}  // namespace

std::string legacyFrequencyText(double plain, uint32_t edited) {
  return legacyText(plain, minFrequency, (edited & (1u << frequencyID)) != 0);
}

std::string legacyOrderText(double plain, uint32_t edited) {
  return legacyText(plain, minOrder, (edited & (1u << orderID)) != 0);
}

const edition& editionOf(int n) {
  if (n < 0 || size_t(n) >= editions.size()) errors::Panic(errors::New(text::Sprintf("tarnwick: unknown edition %d", n)));
  return editions[size_t(n)];
}

processor::processor(const edition& e) : BaseProcessor(nuvrel::bus::NewEffectStereo()), ed(e) {
  std::vector<param::ParameterPtr> list;
  for (uint32_t id = 0; id < controlCount; id++) {
    const controlRange& r = controlRanges[id];
    const controlText& t = ed.controls[id];
    auto b = param::New(id, t.name);
    b.ShortName(t.shortName).Range(r.min, r.max);
    if (id == frequencyID) b.Logarithmic(frequencyCurve);
    b.Unit(r.unit).Default(t.defaultPlain);
    if (ed.editedBits && id == frequencyID) {
      b.Formatter([bits = edited](double plain) { return legacyFrequencyText(plain, bits->load()); }, nullptr);
    } else if (ed.editedBits && id == orderID) {
      b.Formatter([bits = edited](double plain) { return legacyOrderText(plain, bits->load()); }, nullptr);
    }
    auto [parameter, err] = b.TryBuild();
    // The tables are built in; a parameter they describe wrongly is a fault of the module.
    if (err) errors::Panic(errors::Wrap(text::Sprintf("tarnwick: parameter %d", int(id)), err));
    controls[id] = parameter;
    list.push_back(controls[id]);
  }
  if (errors::Error err = Parameters().Add(list)) errors::Panic(errors::Wrap("tarnwick: register parameters", err));

  if (ed.programs) {
    std::vector<param::ParameterPtr> held(controls.begin(), controls.end());
    bank = std::make_unique<nuvrel::programbank::Bank>(
        std::move(held), programCount, [this](int32_t, int32_t c) { return controls[c]->DefaultValue; });
  }
}

double processor::quantizedPlain(uint32_t id, double normalized) const {
  double u = roundToFloat(normalized);
  if (id == frequencyID) u = roundToFloat(0.0010000000474974513 * std::expm1(std::log1p(1000.0) * u));
  const param::Parameter& p = *controls[id];
  return roundToFloat(p.Min + (p.Max - p.Min) * u);
}

void processor::hostParameterChanged(uint32_t id, double normalized, double previous) {
  if (id >= controlCount) return;
  param::Parameter& p = *controls[id];
  const double plain = quantizedPlain(id, normalized);
  // Hosts write every saved value back after a state load; that must not mark a control of an
  // old session as touched, which would change its sound.
  if (plain == quantizedPlain(id, previous)) {
    p.SetNormalized(previous);
    return;
  }
  p.SetPlain(plain);
  markEdited(id);
}

void processor::markEdited(uint32_t id) const {
  if (ed.editedBits && id < controlCount) edited->fetch_or(1u << id, std::memory_order_acq_rel);
}

errors::Error processor::Initialize(double sampleRate, int32_t maxBlockSize) {
  const double r = roundToFloat(sampleRate);
  if (!(r > 0) || std::isinf(r)) {
    return errors::New(text::Sprintf("invalid Tarnwick sample rate %s", text::FormatFloat(r).c_str()));
  }
  rate = ed.designRate > 0 ? ed.designRate : r;
  configured = false;
  if (bank) bank->BindSelector(Parameters().Get(programParameterID));
  return BaseProcessor::Initialize(r, maxBlockSize);
}

errors::Error processor::SetActive(bool active) {
  // The audio state belongs to the audio thread, which restarts it before its next frame: a
  // host that activates while processing runs must not find it half reset.
  if (active) restartDue.store(true, std::memory_order_release);
  return {};
}

void processor::restart() {
  channels = {};
  legacyChannels = {};
  frequency = 0;
  designRate = 0;
  order = 0;
  configured = false;
  gliding = false;
  settling = 0;
  // The next piece designs the cuts again (configured is false), which plans the lanes.
  kernel = nullptr;
}

errors::Error processor::SaveCustomState(state::Writer& w) {
  if (bank) return bank->Save(w);
  const std::array<uint8_t, 2> block{stateVersion, static_cast<uint8_t>(Edited() & 0xff)};
  return w.Write(block);
}

errors::Error processor::LoadCustomState(state::Reader& r) {
  if (bank) return bank->Load(r);
  std::array<uint8_t, 3> buf{};
  auto read = state::ReadUpTo(r, buf);
  if (!read) return read.error();
  const size_t got = *read;
  if (got == 0) {
    edited->store(0, std::memory_order_release);
    return {};
  }
  if (got != 2 || buf[0] != stateVersion || buf[1] >= 16) return errInvalidEditState;
  edited->store(buf[1], std::memory_order_release);
  return {};
}

void programProcessor::ApplyFactoryProgram(int32_t index) { inner->bank->Select(index); }

plugin::FactoryProgramList programProcessor::FactoryPrograms() {
  return plugin::FactoryProgramList{
      .ID = 1,
      .Name = "Factory Programs",
      .ParameterID = programParameterID,
      .Names = {"Default", "Preset 1", "Preset 2"},
      .DefaultIndex = 0,
  };
}

std::unique_ptr<plugin::Processor> tarnwick::CreateProcessor() {
  auto p = std::make_unique<processor>(ed);
  p->edited->store(ed.initialEdited, std::memory_order_release);
  if (!ed.programs) return p;
  return std::make_unique<programProcessor>(std::move(p));
}

plugin::Info tarnwick::GetInfo() {
  return plugin::Info{
      .ID = ed.id,
      .Name = ed.name,
      .Version = "1.0.0",
      .Vendor = "Quillfen",
      .Category = "Fx|Distortion",
  };
}

std::shared_ptr<plugin::Plugin> NewPlugin(int edition) { return std::make_shared<tarnwick>(editionOf(edition)); }

const edition& processorView::Edition() const { return p->ed; }
const param::Parameter& processorView::Control(uint32_t id) const { return *p->controls[id]; }
param::ParameterPtr processorView::Bound(uint32_t id) const { return p->controls[id]; }
bool processorView::Touched(uint32_t id) const { return !p->ed.editedBits || (p->Edited() & (1u << id)) != 0; }

}  // namespace tarnwick
