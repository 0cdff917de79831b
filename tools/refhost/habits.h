#pragma once
// Habits of real DAWs that plug-ins meet and the plain reference host does not have: a host's
// own cache of parameter values, and the write-back of every saved value after a state load.
#include <map>
#include <utility>
#include <vector>

#include "tools/refhost/refhost.h"

namespace nuvrel::refhost {

// A DAW's copy of an instance's parameter values, the one its generic controls, automation
// lanes and session file use. It learns of values the plug-in moves itself only the ways real
// hosts do: from a block's output parameter changes, and by reading every value again after the
// plug-in restarts with kParamValuesChanged, which hosts handle later, on their UI thread.
class ParameterCache {
 public:
  // Reads every value once, as a host does when it inserts the plug-in; sets the handler.
  ParameterCache(Instance& instance, Ref<ComponentHandler> handler);

  // The last point of every queue of a block's output changes.
  void Absorb(ParameterChanges& out);
  // The host's UI thread catching up with the handler calls made since the last Sync.
  void Sync();
  // What the host believes parameter id holds.
  double Value(sv::ParamID id) const { return values_.at(id); }
  const std::map<sv::ParamID, double>& Values() const { return values_; }

  // What a host does when it reads a parameter it believes changed: writes its cached value
  // back through setParamNormalized and, when given, the next block's input changes.
  void Touch(sv::ParamID id, ParameterChanges* next = nullptr);
  // Every cached value, in parameter order, as a saved session holds them.
  std::vector<std::pair<sv::ParamID, double>> Saved() const;

 private:
  void readAll();

  Instance& instance_;
  Ref<ComponentHandler> handler_;
  size_t seenCalls_ = 0;
  std::map<sv::ParamID, double> values_;
  std::vector<sv::ParamID> order_;
};

// After setState a DAW writes every saved parameter value back as a host change, the same value
// included: through setParamNormalized, into the next block's input changes at 0, or both.
struct WriteBackRoute {
  bool controller = true;
  ParameterChanges* next = nullptr;
};
void WriteBack(Instance& instance, const std::vector<std::pair<sv::ParamID, double>>& saved, WriteBackRoute route);

}  // namespace nuvrel::refhost
