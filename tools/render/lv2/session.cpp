/*
 * Plays LV2 plug-ins through lilv behind the renderer's Plugin interface. Creation checks the
 * required features, turns the input control ports into parameters, lists the presets and makes a
 * first instance. Settings, presets and loaded states end up in values_, one float per port index,
 * and a plug-in's own state lives in the current instance. A render makes a new instance at its
 * rate and block length, moves that state over, connects the control ports to values_ and runs the
 * audio in pieces cut at automation changes. Saving reads both places, so a state saved after a
 * render holds what the render left.
 */
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "framework/text/text.h"
#include "tools/render/lv2/bundle.h"

namespace nuvrel::render {

namespace {

constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
// The subject of the states this host writes: they belong to no file.
constexpr const char* stateSubject = "urn:nuvrel:render:state";
// Tells the plug-in that saved values must be plain data without pointers and must not depend on
// this machine. Both the saved session and the move to a render's instance ask for this.
constexpr uint32_t stateFlags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

// The features a plug-in may require of this host.
const std::set<std::string> offered = {LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options,
                                       LV2_BUF_SIZE__boundedBlockLength, LV2_CORE__hardRTCapable};

// What this host offers one instance: the URID map and unmap, and options that tell the block
// length when it is known (the runs are never longer).
class hostFeatures {
 public:
  // The lists hold pointers to this object's own members, so each member is filled before its
  // address is of use to lilv. A block length of 0 means unknown: the bounded-length feature is
  // left out and the options hold their terminator alone.
  hostFeatures(lv2host::URIDs& ids, int32_t blockLength) : blockLength_(blockLength) {
    map_ = {LV2_URID__map, ids.MapFeature()};
    unmap_ = {LV2_URID__unmap, ids.UnmapFeature()};
    list_ = {&map_, &unmap_};
    if (blockLength_ > 0) {
      const LV2_URID intType = ids.Map(LV2_ATOM__Int);
      for (const char* key : {LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength}) {
        // For a block length of 256 this gives minimum 1, maximum 256 and nominal 256. The minimum
        // is 1 because a cut at an automation change can leave a run of a single frame. The option
        // keeps the address of the number, not a copy.
        options_.push_back({LV2_OPTIONS_INSTANCE, 0, ids.Map(key), sizeof(int32_t), intType,
                            key == std::string_view(LV2_BUF_SIZE__minBlockLength) ? &one_ : &blockLength_});
      }
      bounded_ = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
      list_.push_back(&bounded_);
    }
    // An option with key 0 and a null value ends the array. It has to be the last push: data() is
    // taken next, and a later push could move the array away from that pointer.
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    optionsFeature_ = {LV2_OPTIONS__options, options_.data()};
    list_.push_back(&optionsFeature_);
    // LV2 ends a feature list with a null pointer.
    list_.push_back(nullptr);
  }
  // A copy would carry list_ and the option values that still point into the source object.
  hostFeatures(const hostFeatures&) = delete;
  hostFeatures& operator=(const hostFeatures&) = delete;

  // The list is valid as long as this object lives.
  const LV2_Feature* const* Get() const { return list_.data(); }

 private:
  int32_t blockLength_;
  int32_t one_ = 1;
  LV2_Feature map_{}, unmap_{}, bounded_{}, optionsFeature_{};
  std::vector<LV2_Options_Option> options_;
  std::vector<const LV2_Feature*> list_;
};

// What a port is to the renderer. The last kind is a port that is neither audio nor control but
// may stay unconnected; a render connects it to null.
enum class portKind { audioIn, audioOut, controlIn, controlOut, optional };

// What an input control port has beyond its Parameter: whether its normalized value runs on a
// logarithmic scale, and the labels that stand for certain port values.
struct control {
  bool logarithmic = false;
  std::vector<std::pair<std::string, float>> scalePoints;
};

// One instance of a plug-in through lilv, its control ports holding what a host's would.
class lv2Plugin final : public Plugin {
 public:
  static Result<std::unique_ptr<Plugin>> Create(std::shared_ptr<const lv2Bundle> bundle, const LilvPlugin* plugin,
                                                const std::string& name);
  lv2Plugin(const lv2Plugin&) = delete;
  lv2Plugin& operator=(const lv2Plugin&) = delete;

  using Plugin::Set;
  Error Set(std::string_view name, std::string_view value) override;
  double Value(uint32_t id) const override;
  std::string ValueText(uint32_t id) override;
  std::string_view ProgramsName() const override { return "presets"; }
  std::vector<std::string> Programs() const override;
  Error SelectProgram(std::string_view name) override;
  Result<std::vector<uint8_t>> SaveState() override;
  Error LoadState(const std::vector<uint8_t>& bytes) override;

 private:
  // Private, so that objects come from Create, which fills the ports, features and instance that
  // the other methods use unchecked.
  lv2Plugin() = default;
  // A setting as the port value it writes; the error adds what an LV2 plug-in offers instead of
  // a VST3 value text.
  Result<Change> resolve(std::string_view name, std::string_view value) override;
  Result<Audio> render(const Audio& input, const RenderOptions& options, const std::vector<Change>& automation) override;
  // The ports as parameters at their defaults; an error for a port the tool cannot connect or a
  // feature it does not offer.
  Error readPorts();
  // The presets by label.
  void readPresets();
  Result<ownedInstance> instantiate(double rate, const hostFeatures& features) const;
  // lilv's restore of a state, with its port values written to the control ports once all of
  // them are floats of known input control ports.
  Error restore(const LilvState* state, const std::string& what);
  // Static because lilv takes plain function pointers; self brings back the lv2Plugin that started
  // the save or restore.
  static void setValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);
  static const void* getValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);

  // Members are destroyed in reverse order of declaration, so the instance goes first, then its
  // features, then the bundle. Keep the three in this order.
  std::shared_ptr<const lv2Bundle> bundle_;  // outlives instance_: the world holds the plug-in
  const LilvPlugin* plugin_ = nullptr;
  std::map<uint32_t, control> controlInfo_;   // by port index
  std::vector<portKind> ports_;               // by port index
  std::map<std::string, uint32_t> bySymbol_;  // port indices
  // A render connects control ports to the addresses of these elements, so the vector keeps the
  // size readPorts gives it.
  std::vector<float> values_;                 // every control port's value, by port index
  std::vector<std::pair<std::string, std::string>> presets_;  // label and URI, by label
  std::unique_ptr<hostFeatures> features_;                     // outlives instance_
  ownedInstance instance_;
  // What a restore found wrong, and the port values it brought.
  std::string restoreFault_;
  // Held back here so that a state with one bad value leaves values_ as it was.
  std::vector<std::pair<uint32_t, float>> restored_;
};

Result<std::unique_ptr<Plugin>> lv2Plugin::Create(std::shared_ptr<const lv2Bundle> bundle, const LilvPlugin* plugin,
                                                  const std::string& name) {
  // make_unique cannot reach the private constructor.
  std::unique_ptr<lv2Plugin> p(new lv2Plugin());
  p->bundle_ = std::move(bundle);
  p->plugin_ = plugin;
  p->className_ = name;
  if (auto err = p->readPorts()) return errors::Fail(err);
  p->readPresets();

  // The instance that holds what is set before the render; the render's own is made at its rate
  // and block length and takes this one's state.
  p->features_ = std::make_unique<hostFeatures>(p->bundle_->URIDs(), 0);
  auto inst = p->instantiate(48000, *p->features_);
  if (!inst) return errors::Fail(inst.error());
  // The instance keeps the features it was made with, so both are stored as a pair.
  p->instance_ = std::move(*inst);
  return p;
}

Error lv2Plugin::readPorts() {
  const lv2Bundle& b = *bundle_;
  auto fail = [&](const std::string& why) {
    return errors::New(text::Sprintf("render: %s: %s", text::Quote(className_).c_str(), why.c_str()));
  };
  ownedNodes required(lilv_plugin_get_required_features(plugin_));
  LILV_FOREACH (nodes, i, required.get()) {
    const std::string f = lv2Text(lilv_nodes_get(required.get(), i));
    if (!offered.contains(f)) {
      return fail(text::Sprintf("the plug-in requires the host feature <%s>, which the render tool lacks", f.c_str()));
    }
  }

  const uint32_t count = lilv_plugin_get_num_ports(plugin_);
  // lilv fills in NaN for a bound or default that the plug-in does not state, hence the checks
  // below.
  std::vector<float> mins(count), maxs(count), defaults(count);
  lilv_plugin_get_port_ranges_float(plugin_, mins.data(), maxs.data(), defaults.data());
  // Sized by all ports, not just controls, so that a port index is also the index here. Output
  // controls start at 0.
  values_.assign(count, 0);
  auto is = [&](const LilvPort* port, const char* uri) { return lilv_port_is_a(plugin_, port, b.Node(uri)); };
  for (uint32_t i = 0; i < count; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
    const std::string symbol = lv2Text(lilv_port_get_symbol(plugin_, port));
    bySymbol_[symbol] = i;
    const bool input = is(port, LV2_CORE__InputPort);
    if (is(port, LV2_CORE__AudioPort)) {
      // Each way through the loop that goes on adds exactly one entry to ports_, which keeps its
      // positions equal to the port indices.
      ports_.push_back(input ? portKind::audioIn : portKind::audioOut);
      continue;
    }
    if (!is(port, LV2_CORE__ControlPort)) {
      if (!lilv_port_has_property(plugin_, port, b.Node(LV2_CORE__connectionOptional))) {
        return fail(text::Sprintf("port %s is neither audio nor control; the render tool plays only those",
                                  text::Quote(symbol).c_str()));
      }
      ports_.push_back(portKind::optional);
      continue;
    }
    ports_.push_back(input ? portKind::controlIn : portKind::controlOut);
    // Output controls keep a slot in values_ for the plug-in to write to, but are no parameters
    // and cannot be set.
    if (!input) continue;
    // A missing default falls back to the minimum, and to 0 if that is missing too.
    const float def = std::isnan(defaults[i]) ? (std::isnan(mins[i]) ? 0 : mins[i]) : defaults[i];
    values_[i] = def;
    ownedNode portName(lilv_port_get_name(plugin_, port));
    ownedNode unit(lilv_port_get(plugin_, port, b.Node(LV2_UNITS__unit)));
    ownedNode unitSymbol(unit ? lilv_world_get(b.World(), unit.get(), b.Node(LV2_UNITS__symbol), nullptr) : nullptr);
    control c;
    c.logarithmic = lilv_port_has_property(plugin_, port, b.Node(LV2_PORT_PROPS__logarithmic));
    if (LilvScalePoints* points = lilv_port_get_scale_points(plugin_, port)) {
      LILV_FOREACH (scale_points, k, points) {
        const LilvScalePoint* sp = lilv_scale_points_get(points, k);
        c.scalePoints.emplace_back(lv2Text(lilv_scale_point_get_label(sp)),
                                   lilv_node_as_float(lilv_scale_point_get_value(sp)));
      }
      lilv_scale_points_free(points);
    }
    Parameter prm;
    prm.id = i;
    prm.title = portName ? lv2Text(portName.get()) : symbol;
    prm.shortTitle = symbol;  // what hosts keep and their consoles take
    prm.units = unitSymbol ? lv2Text(unitSymbol.get()) : "";
    // A missing bound takes the default. With minimum 20 and neither default nor maximum, all
    // three are 20, and Value then reports 0 for the empty range.
    prm.min = std::isnan(mins[i]) ? def : mins[i];
    prm.max = std::isnan(maxs[i]) ? def : maxs[i];
    // Steps are the intervals between values, not the values: an on/off port has 1, and an integer
    // port from 2 to 16 has 14. Other ports leave the field alone.
    if (lilv_port_has_property(plugin_, port, b.Node(LV2_CORE__toggled))) prm.steps = 1;
    else if (lilv_port_has_property(plugin_, port, b.Node(LV2_CORE__integer))) prm.steps = int32_t(prm.max - prm.min);
    parameters_.push_back(std::move(prm));
    controlInfo_[i] = std::move(c);
  }
  // Runs after the loop because Value looks up the finished parameter, its control entry and its
  // port value.
  for (auto& prm : parameters_) prm.defaultNormalized = Value(prm.id);
  return {};
}

void lv2Plugin::readPresets() {
  const lv2Bundle& b = *bundle_;
  ownedNodes presets(lilv_plugin_get_related(plugin_, b.Node(LV2_PRESETS__Preset)));
  LILV_FOREACH (nodes, i, presets.get()) {
    const LilvNode* preset = lilv_nodes_get(presets.get(), i);
    // A bundle's manifest commonly just names a preset and points to another file. Loading that
    // file puts the label and the port values into the world, for the lookup below and for
    // SelectProgram later.
    lilv_world_load_resource(b.World(), preset);
    ownedNode label(lilv_world_get(b.World(), preset, b.Node(rdfsLabel), nullptr));
    // A preset without a label is listed by its URI. The sort compares pairs, so presets with the
    // same label are ordered by URI.
    presets_.emplace_back(label ? lv2Text(label.get()) : lv2Text(preset), lv2Text(preset));
  }
  // Hosts list presets by label; the bundle gives them no other order.
  std::sort(presets_.begin(), presets_.end());
}

Result<ownedInstance> lv2Plugin::instantiate(double rate, const hostFeatures& features) const {
  // lilv returns null if the plug-in makes no instance. The error blames the rate, the argument
  // that callers vary.
  ownedInstance i(lilv_plugin_instantiate(plugin_, rate, features.Get()));
  if (!i) {
    return errors::Fail(errors::New(text::Sprintf("render: %s refuses the sample rate %s Hz (it made no instance)",
                                                  text::Quote(className_).c_str(), text::FormatFloat(rate).c_str())));
  }
  return i;
}

// ---------------------------------------------------------------------------------------------
// Values

Result<Change> lv2Plugin::resolve(std::string_view name, std::string_view value) {
  // Returns a Change at sample 0 and writes nothing. A number is tried before the scale point
  // labels, so a label that is itself a number is taken as a number.
  auto p = Find(name);
  if (!p) {
    // A program parameter's value text in VST3; LV2 has presets instead, and no port for them.
    if (const auto at = FindName(Programs(), value)) {
      // The hint depends on the value, not on the parameter's name: with a preset of that label,
      // Program=Preset 1 gets it, while Program=2 gets the plain error. The index found in
      // Programs() fits presets_ because both have the same order.
      return errors::Fail(errors::New(text::Sprintf("%s: LV2 plug-ins have no program parameter; select the preset %s with --program",
                                                    p.error().Text().c_str(), text::Quote(presets_[*at].first).c_str())));
    }
    return errors::Fail(p.error());
  }
  double plain = 0;
  if (ParseNumber(value, plain)) {
    if (auto err = CheckRange(*p, plain)) return errors::Fail(err);
    // Rounded to float at once, so the result is what the port can hold: 0.1 becomes about
    // 0.1000000015. The range check came before, on the number as given.
    return Change{0, p->id, static_cast<double>(static_cast<float>(plain))};
  }
  for (const auto& [label, v] : controlInfo_.at(p->id).scalePoints) {
    if (text::EqualFold(label, value)) return Change{0, p->id, v};
  }
  return errors::Fail(errors::New(text::Sprintf("%s has no value %s: LV2 ports take plain numbers (give one from %s to %s)",
                                                text::Quote(p->title).c_str(), text::Quote(value).c_str(),
                                                text::FormatFloat(p->min).c_str(), text::FormatFloat(p->max).c_str())));
}

// Stores the value for the port; the plug-in sees it when a render runs. The errors of resolve
// have no prefix, so "render" is added here.
Error lv2Plugin::Set(std::string_view name, std::string_view value) {
  auto c = resolve(name, value);
  if (!c) return errors::Wrap("render", c.error());
  values_[c->id] = static_cast<float>(c->value);
  return {};
}

// The port value as 0 to 1 over its range. An unknown id or a range of no width gives 0, which
// also avoids a division by zero.
double lv2Plugin::Value(uint32_t id) const {
  const Parameter* p = parameterOf(id);
  if (!p || p->max == p->min) return 0;
  const double v = values_[id];
  // Equal ratios take equal distances: 300 in 20..20000 gives log(15) / log(1000), about 0.392.
  // Bounds at or below 0 have no logarithm and use the linear form, where 10 in 0..100 is 0.1.
  if (controlInfo_.at(id).logarithmic && p->min > 0 && p->max > 0) return std::log(v / p->min) / std::log(p->max / p->min);
  return (v - p->min) / (p->max - p->min);
}

std::string lv2Plugin::ValueText(uint32_t id) {
  if (id >= values_.size()) return "";
  for (const auto& [label, v] : controlInfo_[id].scalePoints) {
    // An exact comparison works here, since a value set by its label is that very float.
    if (v == values_[id]) return label;
  }
  return text::FormatFloat(values_[id]);
}

// ---------------------------------------------------------------------------------------------
// Presets and state

std::vector<std::string> lv2Plugin::Programs() const {
  std::vector<std::string> labels;
  for (const auto& [label, uri] : presets_) labels.push_back(label);
  return labels;
}

// Changes just the ports that the preset has values for; the others keep what was set before.
Error lv2Plugin::SelectProgram(std::string_view name) {
  const std::string cls = text::Quote(className_);
  if (presets_.empty()) return errors::New(text::Sprintf("render: %s has no presets", cls.c_str()));
  const auto labels = Programs();
  const auto at = FindName(labels, name);
  if (!at) {
    return errors::New(text::Sprintf("render: %s has no preset %s (presets: %s)", cls.c_str(), text::Quote(name).c_str(),
                                     QuotedList(labels).c_str()));
  }
  // Programs() lists presets_ in its order.
  const auto& [label, uri] = presets_[*at];
  const lv2Bundle& b = *bundle_;
  // Reads the preset from what readPresets loaded into the world.
  ownedState st(lilv_state_new_from_world(b.World(), b.URIDs().MapFeature(), b.Node(uri.c_str())));
  const std::string what = text::Sprintf("render: %s preset %s", cls.c_str(), text::Quote(label).c_str());
  if (!st) return errors::New(what + ": lilv reads no state from <" + uri + ">");
  return restore(st.get(), what);
}

// lilv calls this for each port value of a state during restore. The value is checked and put
// aside, not yet written to the port.
void lv2Plugin::setValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
  auto& p = *static_cast<lv2Plugin*>(self);
  // The first fault is the one reported, and nothing after it is collected.
  if (!p.restoreFault_.empty()) return;
  auto it = p.bySymbol_.find(symbol ? symbol : "");
  if (it == p.bySymbol_.end() || p.ports_[it->second] != portKind::controlIn) {
    p.restoreFault_ = text::Sprintf("it holds a value for %s, which is no input control port", text::Quote(symbol ? symbol : "").c_str());
    return;
  }
  // Hosts such as Ardour take floats alone.
  if (type != p.bundle_->URIDs().Map(LV2_ATOM__Float) || size != sizeof(float) || !value) {
    // The type number may belong to no URI, so the text has a fallback.
    const char* typeName = p.bundle_->URIDs().Unmap(type);
    p.restoreFault_ = text::Sprintf("the value of port %s is a %s of %u bytes, not a float", text::Quote(symbol).c_str(),
                                    typeName ? typeName : "value of no known type", static_cast<unsigned>(size));
    return;
  }
  float v;
  // The pointer is untyped and promises no alignment for a float, so the bytes are copied.
  std::memcpy(&v, value, sizeof v);
  p.restored_.emplace_back(it->second, v);
}

// lilv asks this for the value of a port while it makes a state. It gets a pointer into values_,
// not a copy, so values_ must stay put during the call. Null means there is no value to save.
const void* lv2Plugin::getValue(const char* symbol, void* self, uint32_t* size, uint32_t* type) {
  auto& p = *static_cast<lv2Plugin*>(self);
  auto it = p.bySymbol_.find(symbol ? symbol : "");
  if (it == p.bySymbol_.end() || p.ports_[it->second] != portKind::controlIn) return nullptr;
  *size = sizeof(float);
  *type = p.bundle_->URIDs().Map(LV2_ATOM__Float);
  return &p.values_[it->second];
}

// Works in two steps: lilv calls setValue for the ports, then the collected values are written if
// no fault was found. Both members are cleared first, or an earlier failed restore would make this
// one fail as well.
Error lv2Plugin::restore(const LilvState* state, const std::string& what) {
  restoreFault_.clear();
  restored_.clear();
  lilv_state_restore(state, instance_.get(), &lv2Plugin::setValue, this, 0, features_->Get());
  if (!restoreFault_.empty()) return errors::New(what + ": " + restoreFault_);
  for (const auto& [port, v] : restored_) values_[port] = v;
  return {};
}

Result<std::vector<uint8_t>> lv2Plugin::SaveState() {
  const lv2Bundle& b = *bundle_;
  const std::string what = text::Sprintf("render: save state of %s", text::Quote(className_).c_str());
  // Joins the plug-in's own state with the port values from getValue. The four nulls are
  // directories for files, which this host does not provide.
  ownedState st(lilv_state_new_from_instance(plugin_, instance_.get(), b.URIDs().MapFeature(), nullptr, nullptr, nullptr,
                                             nullptr, &lv2Plugin::getValue, this, stateFlags, features_->Get()));
  if (!st) return errors::Fail(errors::New(what + ": lilv made no state"));
  char* turtle = lilv_state_to_string(b.World(), b.URIDs().MapFeature(), b.URIDs().UnmapFeature(), st.get(),
                                      stateSubject, nullptr);
  if (!turtle) return errors::Fail(errors::New(what + ": lilv wrote no text"));
  const std::string_view s(turtle);
  // The text belongs to the caller and is copied before lilv_free releases it.
  std::vector<uint8_t> bytes(s.begin(), s.end());
  lilv_free(turtle);
  return bytes;
}

Error lv2Plugin::LoadState(const std::vector<uint8_t>& bytes) {
  const lv2Bundle& b = *bundle_;
  const std::string what = text::Sprintf("render: load state into %s", text::Quote(className_).c_str());
  const std::string turtle(bytes.begin(), bytes.end());
  // lilv takes a C string, so a zero byte would silently end the text there and the rest would be
  // ignored.
  if (turtle.find('\0') != std::string::npos) return errors::New(what + ": the state is no text");
  ownedState st(lilv_state_new_from_string(b.World(), b.URIDs().MapFeature(), turtle.c_str()));
  if (!st) return errors::New(text::Sprintf("%s: lilv reads no state from the %zu bytes", what.c_str(), bytes.size()));
  const LilvNode* of = lilv_state_get_plugin_uri(st.get());
  // Checked before the restore, so that a state of another plug-in changes neither the ports nor
  // the instance. The URI node belongs to the state and is not freed here.
  if (!of || !lilv_node_equals(of, lilv_plugin_get_uri(plugin_))) {
    return errors::New(text::Sprintf("%s: the state is of <%s>, not of <%s>", what.c_str(), lv2Text(of).c_str(),
                                     lv2Text(lilv_plugin_get_uri(plugin_)).c_str()));
  }
  return restore(st.get(), what);
}

// ---------------------------------------------------------------------------------------------
// Render

Result<Audio> lv2Plugin::render(const Audio& input, const RenderOptions& options, const std::vector<Change>& changes) {
  const std::string cls = text::Quote(className_);
  const size_t frames = input.Frames();
  // Port indices of the audio ports; a position in these lists is the channel number used below.
  std::vector<uint32_t> ins, outs;
  for (uint32_t i = 0; i < ports_.size(); ++i) {
    if (ports_[i] == portKind::audioIn) ins.push_back(i);
    if (ports_[i] == portKind::audioOut) outs.push_back(i);
  }
  if (outs.empty()) return errors::Fail(errors::New(text::Sprintf("render: %s has no audio output", cls.c_str())));

  // The render's instance, at its rate and told its block length, with the state of the one the
  // settings went to, as a host moves an instance to a new rate.
  markRendered();
  const lv2Bundle& b = *bundle_;
  auto features = std::make_unique<hostFeatures>(b.URIDs(), options.blockSize);
  auto next = instantiate(options.rate, *features);
  if (!next) return errors::Fail(next.error());
  {
    // Carries the plug-in's own state alone: no getValue is given here and no setValue below, as
    // the port values stay in values_ and the new instance is connected to them. The old instance
    // is asked with its own features, the new one with its own.
    ownedState st(lilv_state_new_from_instance(plugin_, instance_.get(), b.URIDs().MapFeature(), nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr, stateFlags, features_->Get()));
    if (!st) return errors::Fail(errors::New(text::Sprintf("render: %s: lilv made no state to move", cls.c_str())));
    lilv_state_restore(st.get(), next->get(), nullptr, nullptr, 0, features->Get());
  }
  // Both are replaced only after the new instance has its state, so an error above leaves the old
  // pair in use. The instance goes first: the old one must be gone before the features it was made
  // with are freed.
  instance_ = std::move(*next);
  features_ = std::move(features);
  LilvInstance* inst = instance_.get();

  Audio out;
  out.rate = options.rate;
  // The result has two channels whatever the plug-in has.
  out.channels.assign(2, std::vector<float>(frames));
  // LV2 wants a buffer for each output. Those past the second get one that is thrown away: five
  // outputs make three. A block is long enough, as no run is longer.
  std::vector<std::vector<float>> spare(outs.size() > 2 ? outs.size() - 2 : 0,
                                        std::vector<float>(static_cast<size_t>(options.blockSize)));
  for (uint32_t i = 0; i < ports_.size(); ++i) {
    const bool control = ports_[i] == portKind::controlIn || ports_[i] == portKind::controlOut;
    // Connected once for the whole render: a later write to values_ is what the next run reads.
    // Output controls write to their slots the same way.
    if (control) lilv_instance_connect_port(inst, i, &values_[i]);
    if (ports_[i] == portKind::optional) lilv_instance_connect_port(inst, i, nullptr);
  }
  // LV2 wants activate before the first run and deactivate after the last.
  lilv_instance_activate(inst);
  const size_t block = static_cast<size_t>(options.blockSize);
  size_t due = 0;  // the first change not yet written
  for (size_t start = 0; start < frames; start += block) {
    const size_t end = std::min(frames, start + block);
    // Cut at each change, as hosts cut their runs at automation points.
    for (size_t pos = start; pos < end;) {
      // Relies on changes being sorted by sample. Changes at the same sample are all written
      // before the next run, and the later entry wins for the same port. A change at or past the
      // end of the input is not applied.
      for (; due < changes.size() && changes[due].sample <= pos; ++due) {
        values_[changes[due].id] = static_cast<float>(changes[due].value);
      }
      // The next change lies after pos by now, so a run has at least one frame. With blocks of 37
      // and a change at sample 2205, the block from 2183 to 2220 becomes runs of 22 and 15 frames.
      const size_t stop = due < changes.size() ? std::min(end, changes[due].sample) : end;
      for (size_t k = 0; k < ins.size(); ++k) {
        // Inputs beyond the channels given repeat the last one, so mono audio feeds both sides of
        // a stereo plug-in. The audio needs at least one channel.
        const auto& channel = input.channels[std::min(k, input.channels.size() - 1)];
        // LV2 connects inputs and outputs alike through a pointer to non-const data; an input port
        // is just read.
        lilv_instance_connect_port(inst, ins[k], const_cast<float*>(channel.data() + pos));
      }
      for (size_t k = 0; k < outs.size(); ++k) {
        // Audio ports are connected anew before each run because pos moves on. The spare buffers
        // start over each time.
        lilv_instance_connect_port(inst, outs[k], k < 2 ? out.channels[k].data() + pos : spare[k - 2].data());
      }
      lilv_instance_run(inst, static_cast<uint32_t>(stop - pos));
      pos = stop;
    }
    // Called once per block, not per cut, and reaches 1 with the last block. An input of no frames
    // gives no call.
    if (options.progress) options.progress(static_cast<double>(end) / static_cast<double>(frames));
  }
  lilv_instance_deactivate(inst);
  // A mono plug-in sounds on both channels.
  if (outs.size() == 1) out.channels[1] = out.channels[0];
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bundle

Result<std::unique_ptr<Plugin>> lv2Bundle::create(size_t index) const {
  // Hands the plug-in shared ownership of the bundle, so the bundle itself must be held by a
  // shared_ptr. The index must be below the size of plugins_.
  return lv2Plugin::Create(shared_from_this(), plugins_[index], nameOf(plugins_[index]));
}

}  // namespace nuvrel::render
