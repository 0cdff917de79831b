#pragma once
// A host's URID map and unmap, for the tools and tests that stand in for an LV2 host: every URI
// keeps the number it was first given (from 1, in the order asked; 0 for no URI). Any thread may
// ask, as a plug-in or UI may from its own.
#include <lv2/urid/urid.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace nuvrel::lv2host {

class URIDs {
 public:
  URIDs();
  URIDs(const URIDs&) = delete;
  URIDs& operator=(const URIDs&) = delete;
  LV2_URID Map(const char* uri);
  // nullptr for a number never given.
  const char* Unmap(LV2_URID urid) const;
  LV2_URID_Map* MapFeature() { return &map_; }
  LV2_URID_Unmap* UnmapFeature() { return &unmap_; }

 private:
  mutable std::mutex mu_;
  std::map<std::string, LV2_URID> ids_;
  std::vector<std::string> names_;
  LV2_URID_Map map_;
  LV2_URID_Unmap unmap_;
};

}  // namespace nuvrel::lv2host
