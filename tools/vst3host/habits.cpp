#include "tools/vst3host/habits.h"

namespace nuvrel::refhost {

ParameterCache::ParameterCache(Instance& instance, Ref<ComponentHandler> handler, CacheHabit habit)
    : instance_(instance), handler_(std::move(handler)), habit_(habit) {
  instance_.controller->setComponentHandler(handler_.Get());
  seenCalls_ = handler_->Calls().size();
  readAll();
  handler_->SetResponder([this](const HandlerCall& call) { return answer(call); });
}

ParameterCache::~ParameterCache() { handler_->SetResponder({}); }

sb::tresult ParameterCache::answer(const HandlerCall& call) {
  if (call.kind == HandlerCall::Kind::PerformEdit) {
    if (auto it = values_.find(call.id); it != values_.end()) it->second = call.value;
  }
  const bool valuesRestart =
      call.kind == HandlerCall::Kind::RestartComponent && (call.number & sv::kParamValuesChanged) != 0;
  if (valuesRestart && habit_.restartWaitsForPick && picking_) {
    stalled_ = true;
    return sb::kResultOk;
  }
  if (valuesRestart && habit_.rereadsInsideRestart) readAll();
  return sb::kResultOk;
}

void ParameterCache::readAll() {
  values_.clear();
  order_.clear();
  const sb::int32 n = instance_.ParameterCount();
  for (sb::int32 k = 0; k < n; ++k) {
    auto info = instance_.ParameterInfo(k);
    if (!info) continue;
    order_.push_back(info->id);
    values_[info->id] = instance_.controller->getParamNormalized(info->id);
  }
}

void ParameterCache::Absorb(ParameterChanges& out) {
  if (!habit_.readsOutputChanges) return;
  for (size_t q = 0; q < out.QueueCount(); ++q) {
    ParamValueQueue& queue = out.Queue(q);
    if (queue.Points().empty()) continue;
    auto it = values_.find(queue.getParameterId());
    if (it != values_.end()) it->second = queue.Points().back().value;
  }
}

void ParameterCache::Sync() {
  const std::vector<HandlerCall> calls = handler_->Calls();
  for (size_t k = seenCalls_; k < calls.size(); ++k) {
    const HandlerCall& c = calls[k];
    if (c.kind == HandlerCall::Kind::RestartComponent && (c.number & sv::kParamValuesChanged) != 0) readAll();
  }
  seenCalls_ = calls.size();
}

void ParameterCache::Touch(sv::ParamID id, ParameterChanges* next) {
  const double v = values_.at(id);
  instance_.controller->setParamNormalized(id, v);
  if (next != nullptr) next->Add(id, 0, v);
}

std::vector<std::pair<sv::ParamID, double>> ParameterCache::Saved() const {
  std::vector<std::pair<sv::ParamID, double>> saved;
  for (sv::ParamID id : order_) saved.emplace_back(id, values_.at(id));
  return saved;
}

void WriteBack(Instance& instance, const std::vector<std::pair<sv::ParamID, double>>& saved, WriteBackRoute route) {
  for (const auto& [id, v] : saved) {
    if (route.controller) instance.controller->setParamNormalized(id, v);
    if (route.next != nullptr) route.next->Add(id, 0, v);
  }
}

void ParameterCache::PickProgram(sv::ParamID programID, double normalized, ParameterChanges* next) {
  picking_ = true;
  instance_.controller->setParamNormalized(programID, normalized);
  picking_ = false;
  if (next != nullptr) next->Add(programID, 0, normalized);
}

}  // namespace nuvrel::refhost
