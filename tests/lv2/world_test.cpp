// The world's plug-ins are its bundle's even where a folder read after it holds a bundle of the
// same URIs, as an installed build or the package does on the system's path.
#include "tools/lv2host/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace nuvrel::lv2host {
namespace {

std::string bundleOf(const LilvPlugin* p) { return lilv_node_as_uri(lilv_plugin_get_bundle_uri(p)); }

TEST(World, ItsBundleBeforeAnInstalledCopy) {
  namespace fs = std::filesystem;
  const fs::path installed = fs::path(testing::TempDir()) / "lv2host_world_test";
  fs::remove_all(installed);
  fs::create_directories(installed);
  fs::copy(NUVREL_LV2_BUNDLE, installed / "Tarnwick.lv2", fs::copy_options::recursive);

  World w(NUVREL_LV2_BUNDLE, installed.c_str());
  const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w.Lilv()),
                                                w.Node("https://quillfen.example/plugins/tarnwick"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(bundleOf(p), lilv_node_as_uri(w.BundleURI()));
  EXPECT_EQ(bundleOf(p), "file://" NUVREL_LV2_BUNDLE "/");
  fs::remove_all(installed);
}

}  // namespace
}  // namespace nuvrel::lv2host
