#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "framework/text/text.h"
#include "tools/render/lv2/bundle.h"

namespace nuvrel::render {

namespace {

// The URIs of the descriptors of a plug-in binary, in its order; none when it does not load.
std::vector<std::string> descriptorOrder(const std::string& library) {
  std::vector<std::string> uris;
  void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return uris;
  if (auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(lib, "lv2_descriptor"))) {
    for (uint32_t i = 0; const LV2_Descriptor* d = entry(i); ++i) uris.emplace_back(d->URI ? d->URI : "");
  }
  dlclose(lib);
  return uris;
}

std::string libraryPath(const LilvPlugin* plugin) {
  const LilvNode* uri = lilv_plugin_get_library_uri(plugin);
  if (!uri) return "";
  char* path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
  std::string out = path ? path : "";
  lilv_free(path);
  return out;
}

}  // namespace

std::string lv2Text(const LilvNode* node) {
  if (!node) return "";
  const char* s = lilv_node_as_string(node);
  return s ? s : "";
}

// ---------------------------------------------------------------------------------------------
// Bundle

namespace {

// Known from the program's start; nothing refers to this, hence the whole-archive link.
[[maybe_unused]] const bool added = AddFormat({"LV2", {".lv2"}, &lv2Bundle::Open});

}  // namespace

Result<std::shared_ptr<Bundle>> lv2Bundle::Open(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = fs::absolute(path, ec);
  const std::string manifest = (dir / "manifest.ttl").string();
  if (ec || !fs::is_directory(dir, ec) || !fs::exists(manifest, ec)) {
    return errors::Fail(errors::New(
        text::Sprintf("render: %s is not an LV2 bundle: %s is missing", path.c_str(), manifest.c_str())));
  }
  std::shared_ptr<lv2Bundle> b(new lv2Bundle());
  b->path_ = path;
  b->world_ = std::make_unique<lv2host::World>(dir.lexically_normal().string());
  const LilvPlugins* all = lilv_world_get_all_plugins(b->World());
  LILV_FOREACH (plugins, i, all) {
    const LilvPlugin* p = lilv_plugins_get(all, i);
    if (lilv_node_equals(lilv_plugin_get_bundle_uri(p), b->world_->BundleURI())) b->plugins_.push_back(p);
  }
  if (b->plugins_.empty()) {
    return errors::Fail(errors::New(text::Sprintf("render: %s holds no LV2 plug-ins", path.c_str())));
  }
  // The binary's order, as a VST3 factory lists its classes: a bundle's first plug-in is the one
  // its binary offers first.
  std::set<std::string> libraries;
  std::map<std::string, size_t> rank;
  for (const LilvPlugin* p : b->plugins_) {
    const std::string lib = libraryPath(p);
    if (!libraries.insert(lib).second) continue;
    for (const std::string& uri : descriptorOrder(lib)) rank.try_emplace(uri, rank.size());
  }
  auto rankOf = [&](const LilvPlugin* p) {
    auto it = rank.find(lv2Text(lilv_plugin_get_uri(p)));
    return it == rank.end() ? rank.size() + 1 : it->second;
  };
  std::stable_sort(b->plugins_.begin(), b->plugins_.end(),
                   [&](const LilvPlugin* x, const LilvPlugin* y) { return rankOf(x) < rankOf(y); });
  return b;
}

std::string lv2Bundle::nameOf(const LilvPlugin* p) {
  const ownedNode name(lilv_plugin_get_name(p));
  return lv2Text(name ? name.get() : lilv_plugin_get_uri(p));
}

std::vector<std::string> lv2Bundle::Classes() const {
  std::vector<std::string> names;
  for (const LilvPlugin* p : plugins_) names.push_back(nameOf(p));
  return names;
}

}  // namespace nuvrel::render
