#include "vst3/wrapper/instances.h"

#include "vst3/wrapper/component.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace nuvrel::plugin {

namespace {
using table = std::vector<std::shared_ptr<componentWrapper>>;

std::atomic<const table*> componentTable{nullptr};
std::mutex componentsMu;
uint64_t nextID = 1;
// Readers between their first and last touch of a table. A replaced table is freed only when
// a writer sees none, after publishing its successor; until then it waits in retired.
std::atomic<int> readers{0};
std::vector<std::unique_ptr<const table>> retired;
// Owns the published table, so that unloading the library frees it.
std::unique_ptr<const table> published;

// Under componentsMu.
void storeComponent(uint64_t handle, std::shared_ptr<componentWrapper> wrapper) {
  const table* current = componentTable.load();
  auto next = std::make_unique<table>();
  const size_t length = std::max<size_t>(current ? current->size() : 0, handle + 1);
  next->reserve(length);
  if (current) *next = *current;
  next->resize(length);
  (*next)[handle] = std::move(wrapper);
  componentTable.store(next.get());
  if (current) retired.push_back(std::move(published));
  published = std::move(next);
  if (readers.load() == 0) retired.clear();
}
}  // namespace

uint64_t registerComponent(std::shared_ptr<componentWrapper> wrapper) {
  std::lock_guard lock(componentsMu);
  const uint64_t handle = nextID++;
  wrapper->id = handle;
  storeComponent(handle, std::move(wrapper));
  return handle;
}

std::shared_ptr<componentWrapper> unregisterComponent(uint64_t handle) {
  std::lock_guard lock(componentsMu);
  const table* current = componentTable.load();
  if (handle == 0 || !current || handle >= current->size() || !(*current)[handle]) return nullptr;
  auto wrapper = (*current)[handle];
  storeComponent(handle, nullptr);
  return wrapper;
}

componentWrapper* getComponent(uint64_t handle) {
  if (handle == 0) return nullptr;
  readers.fetch_add(1);
  componentWrapper* found = nullptr;
  if (const table* t = componentTable.load(); t && handle < t->size()) found = (*t)[handle].get();
  readers.fetch_sub(1);
  return found;
}

}  // namespace nuvrel::plugin
