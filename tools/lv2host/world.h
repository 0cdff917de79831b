#pragma once
// A lilv world of one bundle and the system's vocabularies (for the plug-in classes and units),
// for the tools and tests that stand in for an LV2 host. The bundle is read before the system's
// folders, so a bundle of the same plug-ins there (an installed build, a package) is the one lilv
// leaves out; nothing of the user's ~/.lv2 is read.
#include <lilv/lilv.h>

#include <map>
#include <string>

namespace nuvrel::lv2host {

class World {
 public:
  // lilv's own search path without the user's folder.
  static constexpr const char* systemPath = "/usr/lib/x86_64-linux-gnu/lv2:/usr/lib/lv2:/usr/local/lib/lv2";

  // dir: the bundle's folder, an absolute path; searchPath: the folders to read after it, as
  // LV2_PATH lists them.
  explicit World(std::string dir, const char* searchPath = systemPath);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  LilvWorld* Lilv() const { return world_; }
  // The bundle's URI, as lilv names the bundle of each of its plug-ins.
  const LilvNode* BundleURI() const { return bundle_; }
  // A node the world keeps for lookups.
  const LilvNode* Node(const char* uri) const;

 private:
  LilvWorld* world_;
  LilvNode* bundle_;
  mutable std::map<std::string, LilvNode*> nodes_;
};

}  // namespace nuvrel::lv2host
