// The bundle as LV2 hosts read it through lilv: each plug-in by its URI, with the name, class,
// maker, version, features, ports, presets and editor that hosts keep in their sessions.
#include <gtest/gtest.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <array>
#include <ostream>
#include <cmath>
#include <set>
#include <string>

#include "tests/lv2/classes.h"
#include "tests/lv2/host.h"

namespace nuvrel::lv2test {
namespace {

constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfsComment = "http://www.w3.org/2000/01/rdf-schema#comment";

struct pluginRow {
  Edition edition;
  bool editor;
  std::array<const char*, 4> controlNames;
  std::array<float, 4> defaults;
};

constexpr pluginRow plugins[] = {
    {editions[0], true, {"Frequency", "Order", "Low Distortion", "High Distortion"}, {1000, 2, 10, 10}},
    {editions[1], false, {"Frequency", "Order", "Low Distortion", "High Distortion"}, {1000, 2, 10, 10}},
    {editions[2], true, {"Crossover Frequency", "Crossover Order", "Low Distortion", "High Distortion"}, {20, 2, 0, 0}},
};

struct portRow {
  const char* symbol;
  bool audio;
  bool input;
  float min, max;
  const char* unit;  // none: no unit
  bool logarithmic;
};

// By index.
constexpr portRow ports[] = {
    {"in_l", true, true, NAN, NAN, nullptr, false},
    {"in_r", true, true, NAN, NAN, nullptr, false},
    {"out_l", true, false, NAN, NAN, nullptr, false},
    {"out_r", true, false, NAN, NAN, nullptr, false},
    {"frequency", false, true, 20, 20000, LV2_UNITS__hz, true},
    {"order", false, true, 2, 16, nullptr, false},
    {"low_distortion", false, true, 0, 100, LV2_UNITS__pc, false},
    {"high_distortion", false, true, 0, 100, LV2_UNITS__pc, false},
};

void PrintTo(const pluginRow& r, std::ostream* os) { *os << r.edition.label; }

World& world() { return World::Get(); }
const LilvNode* node(const char* uri) { return world().Node(uri); }

// lilv answers "none" with no collection at all.
std::set<std::string> strings(const LilvNodes* nodes) {
  std::set<std::string> out;
  if (!nodes) return out;
  LILV_FOREACH (nodes, i, nodes) out.insert(lilv_node_as_string(lilv_nodes_get(nodes, i)));
  return out;
}

// The objects of subject's predicate in the loaded data, as text.
std::set<std::string> objects(const LilvNode* subject, const char* predicate) {
  LilvNodes* found = lilv_world_find_nodes(world().Lilv(), subject, node(predicate), nullptr);
  std::set<std::string> out = strings(found);
  lilv_nodes_free(found);
  return out;
}

std::string fileName(const LilvNode* uri) {
  const std::string s = lilv_node_as_uri(uri);
  return s.substr(s.rfind('/') + 1);
}

class LV2BundleTest : public testing::TestWithParam<pluginRow> {
 protected:
  const LilvPlugin* plugin() {
    const LilvPlugin* p = world().Plugin(GetParam().edition.uri);
    EXPECT_NE(p, nullptr) << GetParam().edition.uri;
    return p;
  }
};

TEST_P(LV2BundleTest, ListsThePluginAsItsVST3Class) {
  const pluginRow& row = GetParam();
  const LilvPlugin* p = plugin();
  ASSERT_NE(p, nullptr);
  LilvNode* name = lilv_plugin_get_name(p);
  // Hosts list it by the name its VST3 build's class has.
  EXPECT_STREQ(lilv_node_as_string(name), row.edition.className);
  lilv_node_free(name);
  EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(p))), LV2_CORE__DistortionPlugin);
  LilvNode* author = lilv_plugin_get_author_name(p);
  ASSERT_NE(author, nullptr);
  EXPECT_STREQ(lilv_node_as_string(author), "Quillfen");
  lilv_node_free(author);
  EXPECT_EQ(fileName(lilv_plugin_get_library_uri(p)), "Tarnwick.so");
  // Version 1.0.0: the major version is the URI's; minor and micro are in the manifest.
  for (const char* v : {LV2_CORE__minorVersion, LV2_CORE__microVersion}) {
    EXPECT_EQ(objects(lilv_plugin_get_uri(p), v), std::set<std::string>{"0"}) << v;
  }

  LilvNodes* required = lilv_plugin_get_required_features(p);
  EXPECT_EQ(lilv_nodes_size(required), 0u) << "every host feature is optional (lv2apply offers none)";
  lilv_nodes_free(required);
  LilvNodes* optional = lilv_plugin_get_optional_features(p);
  const std::set<std::string> offered = strings(optional);
  lilv_nodes_free(optional);
  // Hosts with a mixer strip offer queue_draw only to a plug-in that lists it; others lack it.
  for (const char* f : {LV2_CORE__hardRTCapable, LV2_URID__map, LV2_OPTIONS__options, lv2::inlineDisplayQueueDrawURI})
    EXPECT_TRUE(offered.count(f)) << f;
  // Hosts that share buffers between inputs and outputs refuse a plug-in that cannot.
  EXPECT_FALSE(lilv_plugin_has_feature(p, node(LV2_CORE__inPlaceBroken)));
  EXPECT_TRUE(objects(lilv_plugin_get_uri(p), LV2_OPTIONS__supportedOption).count(LV2_BUF_SIZE__maxBlockLength));
  LilvNodes* data = lilv_plugin_get_extension_data(p);
  // Ardour asks for the inline display's interface only when the data lists it.
  EXPECT_EQ(strings(data), (std::set<std::string>{LV2_STATE__interface, lv2::inlineDisplayInterfaceURI}));
  lilv_nodes_free(data);
}

TEST_P(LV2BundleTest, PortsHoldTheEditionsNamesDefaultsAndRanges) {
  const pluginRow& row = GetParam();
  const LilvPlugin* p = plugin();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(lilv_plugin_get_num_ports(p), std::size(ports)) << "four audio ports and four controls, no program port";
  std::array<float, std::size(ports)> min{}, max{}, def{};
  lilv_plugin_get_port_ranges_float(p, min.data(), max.data(), def.data());
  for (uint32_t i = 0; i < std::size(ports); ++i) {
    const portRow& want = ports[i];
    SCOPED_TRACE(want.symbol);
    const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
    ASSERT_NE(port, nullptr);
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(p, port)), want.symbol);
    EXPECT_EQ(lilv_port_is_a(p, port, node(LV2_CORE__AudioPort)), want.audio);
    EXPECT_EQ(lilv_port_is_a(p, port, node(LV2_CORE__ControlPort)), !want.audio);
    EXPECT_EQ(lilv_port_is_a(p, port, node(LV2_CORE__InputPort)), want.input);
    if (want.audio) continue;
    const size_t k = i - 4;
    LilvNode* name = lilv_port_get_name(p, port);
    EXPECT_STREQ(lilv_node_as_string(name), row.controlNames[k]);
    lilv_node_free(name);
    EXPECT_EQ(min[i], want.min);
    EXPECT_EQ(max[i], want.max);
    EXPECT_EQ(def[i], row.defaults[k]);
    LilvNodes* units = lilv_port_get_value(p, port, node(LV2_UNITS__unit));
    EXPECT_EQ(strings(units), want.unit ? std::set<std::string>{want.unit} : std::set<std::string>{});
    lilv_nodes_free(units);
    EXPECT_EQ(lilv_port_has_property(p, port, node(LV2_PORT_PROPS__logarithmic)), want.logarithmic);
    // The order is continuous, rounded inside as the VST3 parameter is.
    EXPECT_FALSE(lilv_port_has_property(p, port, node(LV2_CORE__integer)));
  }
}

TEST_P(LV2BundleTest, FactoryProgramsArePresetsOfFloatValues) {
  const pluginRow& row = GetParam();
  const LilvPlugin* p = plugin();
  ASSERT_NE(p, nullptr);
  LilvNodes* related = lilv_plugin_get_related(p, node(LV2_PRESETS__Preset));
  const std::set<std::string> found = strings(related);
  lilv_nodes_free(related);
  if (!row.edition.programs) {
    EXPECT_TRUE(found.empty());
    return;
  }
  const std::string uri = row.edition.uri;
  EXPECT_EQ(found, (std::set<std::string>{uri + "#preset-default", uri + "#preset-1", uri + "#preset-2"}));
  const std::pair<const char*, const char*> labels[] = {{"#preset-default", "Default"}, {"#preset-1", "Preset 1"},
                                                        {"#preset-2", "Preset 2"}};
  for (const auto& [fragment, label] : labels) {
    SCOPED_TRACE(fragment);
    LilvNode* preset = lilv_new_uri(world().Lilv(), (uri + fragment).c_str());
    lilv_world_load_resource(world().Lilv(), preset);
    EXPECT_EQ(objects(preset, rdfsLabel), std::set<std::string>{label});
    // Ardour counts a preset with a comment among the factory's.
    EXPECT_EQ(objects(preset, rdfsComment).size(), 1u);
    LilvNodes* values = lilv_world_find_nodes(world().Lilv(), preset, node(LV2_CORE__port), nullptr);
    std::set<std::string> symbols;
    LILV_FOREACH (nodes, i, values) {
      const LilvNode* port = lilv_nodes_get(values, i);
      LilvNode* symbol = lilv_world_get(world().Lilv(), port, node(LV2_CORE__symbol), nullptr);
      LilvNode* value = lilv_world_get(world().Lilv(), port, node(LV2_PRESETS__value), nullptr);
      ASSERT_NE(symbol, nullptr);
      ASSERT_NE(value, nullptr);
      symbols.insert(lilv_node_as_string(symbol));
      // An integer literal reaches hosts as atom:Int, which lv2file and Ardour drop.
      EXPECT_TRUE(lilv_node_is_float(value) && !lilv_node_is_int(value)) << lilv_node_as_string(symbol);
      lilv_node_free(symbol);
      lilv_node_free(value);
    }
    lilv_nodes_free(values);
    EXPECT_EQ(symbols, std::set<std::string>(std::begin(controlSymbols), std::end(controlSymbols)));
    lilv_node_free(preset);
  }
}

TEST_P(LV2BundleTest, EditorsAreX11UIsDescribedBesideThePlugin) {
  const pluginRow& row = GetParam();
  const LilvPlugin* p = plugin();
  ASSERT_NE(p, nullptr);
  LilvUIs* uis = lilv_plugin_get_uis(p);
  ASSERT_EQ(lilv_uis_size(uis), row.editor ? 1u : 0u);
  if (!row.editor) {
    lilv_uis_free(uis);
    return;
  }
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  EXPECT_EQ(std::string(lilv_node_as_uri(lilv_ui_get_uri(ui))), std::string(row.edition.uri) + "#ui");
  EXPECT_TRUE(lilv_ui_is_a(ui, node(LV2_UI__X11UI)));
  EXPECT_EQ(fileName(lilv_ui_get_binary_uri(ui)), "TarnwickUI.so");
  // Read without loading the UI's own data, as hosts check whether its window may be resized.
  const LilvNode* u = lilv_ui_get_uri(ui);
  EXPECT_EQ(objects(u, LV2_CORE__requiredFeature), std::set<std::string>{LV2_UI__idleInterface});
  EXPECT_EQ(objects(u, LV2_CORE__optionalFeature),
            (std::set<std::string>{LV2_UI__parent, LV2_UI__resize, LV2_UI__touch, LV2_UI__noUserResize,
                                   LV2_OPTIONS__options, LV2_URID__map, LV2_INSTANCE_ACCESS_URI}));
  EXPECT_EQ(objects(u, LV2_CORE__extensionData), (std::set<std::string>{LV2_UI__idleInterface, LV2_UI__resize}));
  EXPECT_EQ(objects(u, LV2_OPTIONS__supportedOption), std::set<std::string>{LV2_UI__scaleFactor});
  lilv_uis_free(uis);
}

INSTANTIATE_TEST_SUITE_P(Plugins, LV2BundleTest, testing::ValuesIn(plugins),
                         [](const auto& info) { return std::string(info.param.edition.label); });

}  // namespace
}  // namespace nuvrel::lv2test
