#include "framework/plugin/classes.h"

#include <atomic>
#include <mutex>

#include "framework/text/text.h"

namespace nuvrel::plugin {

namespace {
std::atomic<const ClassList*> factoryClasses{nullptr};
// Lists replaced by a later registration stay alive: a reader may still hold one.
std::mutex retiredMu;
std::vector<std::unique_ptr<const ClassList>> retired;

FactoryInfo& globalFactoryInfo() {
  static FactoryInfo info{"Nuvrel", "https://nuvrel.dev", "contact@nuvrel.dev"};
  return info;
}
}  // namespace

Error RegisterClasses(const std::vector<std::shared_ptr<Plugin>>& plugins) {
  if (plugins.empty()) return errors::New("register classes: at least one plugin is required");
  auto list = std::make_unique<ClassList>();
  for (size_t i = 0; i < plugins.size(); ++i) {
    const auto& p = plugins[i];
    if (!p) return errors::New(text::Sprintf("register class %d: plugin is nil", int(i)));
    const Info info = p->GetInfo();
    if (Error err = info.ValidateUID()) return errors::Wrap(text::Sprintf("register class %d", int(i)), err);
    const auto cid = info.UID();
    for (const auto& c : *list) {
      if (c.cid == cid)
        return errors::New(
            text::Sprintf("register class %d: duplicate class ID for %s", int(i), text::Quote(info.ID).c_str()));
    }
    list->push_back(factoryClass{p, cid, info});
  }
  std::lock_guard lock(retiredMu);
  retired.emplace_back(list.get());
  factoryClasses.store(list.release(), std::memory_order_release);
  return {};
}

const ClassList* Classes() { return factoryClasses.load(std::memory_order_acquire); }

void SetFactoryInfo(FactoryInfo info) { globalFactoryInfo() = std::move(info); }
const FactoryInfo& GetFactoryInfo() { return globalFactoryInfo(); }

}  // namespace nuvrel::plugin
