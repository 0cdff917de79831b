#include "tools/lv2host/urids.h"

namespace nuvrel::lv2host {

URIDs::URIDs() {
  map_ = {this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<URIDs*>(h)->Map(uri); }};
  unmap_ = {this, [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<const URIDs*>(h)->Unmap(id); }};
}

LV2_URID URIDs::Map(const char* uri) {
  if (!uri) return 0;
  std::lock_guard lock(mu_);
  auto [it, fresh] = ids_.try_emplace(uri, LV2_URID(names_.size() + 1));
  if (fresh) names_.push_back(uri);
  return it->second;
}

const char* URIDs::Unmap(LV2_URID id) const {
  std::lock_guard lock(mu_);
  return id >= 1 && id <= names_.size() ? names_[id - 1].c_str() : nullptr;
}

}  // namespace nuvrel::lv2host
