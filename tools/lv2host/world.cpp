#include "tools/lv2host/world.h"

namespace nuvrel::lv2host {

World::World(std::string dir, const char* searchPath) : world_(lilv_world_new()) {
  if (!dir.ends_with('/')) dir += '/';
  bundle_ = lilv_new_file_uri(world_, nullptr, dir.c_str());
  LilvNode* path = lilv_new_string(world_, searchPath);
  lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path);
  lilv_node_free(path);
  lilv_world_load_bundle(world_, bundle_);
  lilv_world_load_all(world_);
}

World::~World() {
  for (auto& [uri, n] : nodes_) lilv_node_free(n);
  lilv_node_free(bundle_);
  lilv_world_free(world_);
}

const LilvNode* World::Node(const char* uri) const {
  auto [it, fresh] = nodes_.try_emplace(uri, nullptr);
  if (fresh) it->second = lilv_new_uri(world_, uri);
  return it->second;
}

}  // namespace nuvrel::lv2host
