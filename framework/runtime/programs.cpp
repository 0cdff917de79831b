// The factory program list: its program-change parameter, the names the host sees, and program
// switches from the controller and from the blocks.
#include "framework/runtime/programs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>

#include "framework/text/text.h"

namespace nuvrel::runtime {

namespace {

errors::Error validate(const plugin::FactoryProgramList& list, const param::Registry* registry) {
  const size_t n = list.Names.size();
  if (!registry || list.ID < 0 || list.Name.empty() || n > size_t(std::numeric_limits<int32_t>::max()) ||
      list.DefaultIndex < 0 || size_t(list.DefaultIndex) >= n)
    return errors::Wrap("invalid factory program list", errors::ErrInvalidArgument);
  for (size_t i = 0; i < n; ++i) {
    if (list.Names[i].empty())
      return errors::Wrap(text::Sprintf("empty name for factory program %d", int(i)), errors::ErrInvalidArgument);
  }
  return {};
}

}  // namespace

void FactoryPrograms::publishNames(nameList next) {
  std::lock_guard lock(namesMu);
  auto copy = std::make_unique<const nameList>(std::move(next));
  names.store(copy.get(), std::memory_order_release);
  allNames.push_back(std::move(copy));
}

std::string FactoryPrograms::name(int32_t index) const {
  const nameList& current = currentNames();
  if (index < 0 || size_t(index) >= current.size()) return "Unknown";
  return current[size_t(index)];
}

std::optional<int32_t> FactoryPrograms::index(double normalized) const {
  if (!std::isfinite(normalized)) return std::nullopt;
  return int32_t(parameter->Denormalize(normalized));
}

bool FactoryPrograms::applyIndex(int32_t index) {
  if (index == int32_t(parameter->GetPlain())) return false;
  const size_t n = std::min(size_t(registry->Count()), valuesBefore.size());
  for (size_t i = 0; i < n; ++i)
    valuesBefore[i] = std::bit_cast<uint64_t>(registry->GetByIndex(int32_t(i))->GetNormalized());
  // The processor switches first, so it can still read the previous program from the parameter.
  apply(index);
  parameter->SetPlain(double(index));
  movedCount = 0;
  for (size_t i = 0; i < n; ++i) {
    param::Parameter* p = registry->GetByIndex(int32_t(i));
    if (std::bit_cast<uint64_t>(p->GetNormalized()) != valuesBefore[i]) movedParams[movedCount++] = p;
  }
  return true;
}

errors::Error FactoryPrograms::selectFromController(double normalized) {
  const auto idx = index(normalized);
  if (!idx) return errors::ErrInvalidArgument;
  // The audio thread holds the switch only for the length of one; it never waits for us.
  while (switching.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  // A change the audio thread left pending came before this choice.
  pending.store(0, std::memory_order_release);
  const bool switched = applyIndex(*idx);
  switching.store(false, std::memory_order_release);
  // The host may read or set values while it is told, so the switch is let go first.
  const bool untold = unannounced.exchange(false, std::memory_order_acq_rel);
  if ((switched || untold) && notices) notices->ValuesChanged();
  return {};
}

errors::Result<std::unique_ptr<FactoryPrograms>> NewFactoryPrograms(plugin::FactoryProgramProvider& provider,
                                                                     param::Registry* registry) {
  plugin::FactoryProgramList list = provider.FactoryPrograms();
  if (errors::Error err = validate(list, registry)) return errors::Fail(err);

  auto programs = std::make_unique<FactoryPrograms>();
  FactoryPrograms* fp = programs.get();
  fp->publishNames(list.Names);

  std::vector<param::ChoiceOption> options;
  options.reserve(list.Names.size());
  for (size_t i = 0; i < list.Names.size(); ++i) options.push_back({double(i), list.Names[i], {}});
  param::Builder b = param::Choice(list.ParameterID, "Program", std::move(options));
  b.Default(double(list.DefaultIndex)).AddFlags(param::IsProgramChange);
  if (dynamic_cast<plugin::ProgramListChangeProcessor*>(&provider)) {
    b.Formatter([fp](double plain) { return fp->name(int32_t(std::trunc(plain))); },
                [fp](const std::string& s) -> errors::Result<double> {
                  const FactoryPrograms::nameList& current = fp->currentNames();
                  for (size_t i = 0; i < current.size(); ++i)
                    if (text::EqualFold(s, current[i])) return double(i);
                  return errors::Fail(errors::WithCause(param::ErrUnknownOption.Text() + ": " + s, param::ErrUnknownOption));
                });
  }
  auto [parameter, buildErr] = b.TryBuild();
  if (buildErr) return errors::Fail(errors::Wrap("register factory program parameter", buildErr));
  if (errors::Error err = registry->Add({parameter})) return errors::Fail(errors::Wrap("register factory program parameter", err));

  fp->list = std::move(list);
  fp->parameter = parameter.get();
  fp->registry = registry;
  fp->valuesBefore.resize(size_t(registry->Count()));
  fp->movedParams.resize(size_t(registry->Count()));
  fp->apply = [&provider](int32_t index) { provider.ApplyFactoryProgram(index); };
  return programs;
}

void watchNames(FactoryPrograms& programs, plugin::ProgramListChangeProcessor& processor, HostNotices& notices) {
  auto* provider = dynamic_cast<plugin::FactoryProgramProvider*>(&processor);
  if (!provider) return;
  programs.refresh = [&programs, provider, &notices] {
    const plugin::FactoryProgramList next = provider->FactoryPrograms();
    const plugin::FactoryProgramList& fixed = programs.list;
    if (next.ID != fixed.ID || next.ParameterID != fixed.ParameterID || next.Names.size() != fixed.Names.size())
      return;
    for (const std::string& n : next.Names)
      if (n.empty()) return;
    if (next.Names == programs.currentNames()) return;
    programs.publishNames(next.Names);
    notices.ProgramNamesChanged(fixed.ID);
  };
  processor.SetProgramListChangeNotifier([&programs] { programs.refresh(); });
}

}  // namespace nuvrel::runtime
