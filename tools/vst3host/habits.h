#pragma once
// Habits of real DAWs that plug-ins meet and the plain reference host does not have: a host's
// own cache of parameter values, the ways it learns of values the plug-in moved itself, how it
// picks a factory program, and the write-back of saved or cached values.
#include <map>
#include <utility>
#include <vector>

#include "tools/vst3host/refhost.h"

namespace nuvrel::refhost {

// What a host's cache learns from, besides the performEdit calls every host follows.
struct CacheHabit {
  // A block's output parameter changes refresh the cache (some hosts keep them only in a
  // private copy that no control shows).
  bool readsOutputChanges = true;
  // restartComponent(kParamValuesChanged) re-reads every value inside the call, as a host does
  // that refreshes its controls at once; otherwise only when its UI thread catches up (Sync).
  bool rereadsInsideRestart = false;
  // Its preset pick holds a lock of its own around setParamNormalized that its restart takes
  // too: a restart told inside the pick would never return (the cache records it as stalled).
  bool restartWaitsForPick = false;
};

// A DAW's copy of an instance's parameter values, the one its generic controls, automation
// lanes and session file use.
class ParameterCache {
 public:
  // Reads every value once, as a host does when it inserts the plug-in; sets the handler and
  // answers its calls.
  ParameterCache(Instance& instance, Ref<ComponentHandler> handler, CacheHabit habit = {});
  ~ParameterCache();
  ParameterCache(const ParameterCache&) = delete;
  ParameterCache& operator=(const ParameterCache&) = delete;

  // The last point of every queue of a block's output changes, for a host that reads them.
  void Absorb(ParameterChanges& out);
  // The host's UI thread catching up with the restarts since the last Sync.
  void Sync();
  // What the host believes parameter id holds.
  double Value(sv::ParamID id) const { return values_.at(id); }
  const std::map<sv::ParamID, double>& Values() const { return values_; }

  // What a host does when it reads a parameter it believes changed: writes its cached value
  // back through setParamNormalized and, when given, the next block's input changes.
  void Touch(sv::ParamID id, ParameterChanges* next = nullptr);
  // Every cached value, in parameter order, as a saved session holds them.
  std::vector<std::pair<sv::ParamID, double>> Saved() const;

  // How the host's preset menu picks factory program `normalized` while processing runs:
  // setParamNormalized of the program parameter on its UI thread, and the same point at sample
  // 0 of the next block when given.
  void PickProgram(sv::ParamID programID, double normalized, ParameterChanges* next = nullptr);
  // A restart came while a pick held the host's lock: the real host would hang there.
  bool Stalled() const { return stalled_; }

 private:
  void readAll();
  sb::tresult answer(const HandlerCall& call);

  Instance& instance_;
  Ref<ComponentHandler> handler_;
  CacheHabit habit_;
  size_t seenCalls_ = 0;
  std::map<sv::ParamID, double> values_;
  std::vector<sv::ParamID> order_;
  bool picking_ = false;
  bool stalled_ = false;
};

// After setState a DAW writes every saved parameter value back as a host change, the same value
// included: through setParamNormalized, into the next block's input changes at 0, or both. Hosts
// that keep a cache write it back the same way with the next block.
struct WriteBackRoute {
  bool controller = true;
  ParameterChanges* next = nullptr;
};
void WriteBack(Instance& instance, const std::vector<std::pair<sv::ParamID, double>>& saved, WriteBackRoute route);


}  // namespace nuvrel::refhost
