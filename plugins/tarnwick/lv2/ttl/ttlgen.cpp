// Writes the LV2 bundle's Turtle from what the VST3 build reads too: each class's description and
// parameters (names, ranges, defaults, units, curves) and its factory programs, asked from the
// runtime instance of each edition, so that the two formats cannot drift apart.
//
// usage: tarnwick_lv2ttl BUNDLE_DIR DSP_BINARY UI_BINARY
// writes BUNDLE_DIR/manifest.ttl, one <name>.ttl per plug-in (the URI's last part) and presets.ttl.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/text/text.h"
#include "lv2/wrapper/instance.h"
#include "plugins/tarnwick/engine/edition.h"
#include "plugins/tarnwick/lv2/classes.h"

namespace {

namespace fs = std::filesystem;
namespace lv2 = nuvrel::lv2;
namespace param = nuvrel::param;
namespace runtime = nuvrel::runtime;
namespace text = nuvrel::text;

// The product all three plug-ins belong to.
constexpr const char* projectURI = "https://quillfen.example/plugins/tarnwick#project";
constexpr const char* projectName = "Tarnwick";
constexpr const char* homepage = "https://quillfen.example";

constexpr const char* prefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n";

// The host category of a class as the LV2 class it stands for.
struct category {
  const char* vst3;
  const char* lv2;
};
constexpr category categories[] = {{"Fx|Distortion", "lv2:DistortionPlugin"}};

// A parameter's unit as an LV2 unit.
struct unit {
  const char* text;
  const char* lv2;
};
constexpr unit units[] = {{"Hz", "units:hz"}, {"%", "units:pc"}};

// What a plug-in's editor, from the UI binary, asks of its host and offers it.
constexpr const char* uiFeatures =
    "\tlv2:requiredFeature ui:idleInterface ;\n"
    "\tlv2:optionalFeature ui:parent , ui:resize , ui:touch , ui:noUserResize , opts:options , urid:map ,\n"
    "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
    "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
    "\topts:supportedOption ui:scaleFactor .\n";

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "tarnwick_lv2ttl: %s\n", message.c_str());
  std::exit(1);
}

std::string iri(const std::string& s) { return "<" + s + ">"; }

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A 32-bit float as a Turtle number that lilv reads back as exactly that float, always with a
// decimal point or an exponent: hosts take an integer literal for an integer and drop it.
std::string floatLiteral(float v) {
  std::array<char, 64> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  std::string s(buf.data(), end);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  if (float(std::strtod(s.c_str(), nullptr)) != v) s = text::Sprintf("%.17g", double(v));
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// The plain value a control holds, as its port gives it.
float plainValue(const param::Parameter& p, double normalized) { return float(p.Denormalize(normalized)); }

struct program {
  std::string name;
  std::string uri;
  std::vector<float> values;  // by control port
};

struct plugin {
  const lv2::Class* cls;
  const tarnwick::edition* ed;
  std::unique_ptr<runtime::Instance> rt;
  std::string file;  // of its data, in the bundle
  std::vector<program> programs;

  std::string uri() const { return cls->uri; }
  std::string uiURI() const { return tarnwick::LV2UIURI(ed->number); }
};

// "Default" -> "preset-default", "Preset 1" -> "preset-1".
std::string presetFragment(const std::string& name) {
  std::string s;
  for (char c : name) s += c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  return s.starts_with("preset-") ? s : "preset-" + s;
}

// Each factory program's values as a fresh instance that switched to it holds them.
std::vector<program> programsOf(const lv2::Class& cls, runtime::Instance& shown) {
  std::vector<program> list;
  const runtime::FactoryPrograms* programs = shown.Programs();
  if (!programs) return list;
  for (int32_t i = 0; i < programs->count(); ++i) {
    auto rt = lv2::NewRuntime(cls);
    if (!rt) fail(cls.uri + ": no instance");
    const runtime::FactoryPrograms& p = *rt->Programs();
    if (auto err = rt->SetParameter(p.parameterID(), p.parameter->Normalize(double(i))))
      fail(cls.uri + ": program " + std::to_string(i) + ": " + err.Text());
    program prog{.name = p.name(i), .uri = cls.uri + "#" + presetFragment(p.name(i)), .values = {}};
    for (const lv2::ControlPort& c : cls.controls) {
      const param::Parameter& control = *rt->Parameters().Get(c.parameter);
      prog.values.push_back(plainValue(control, control.GetNormalized()));
    }
    list.push_back(std::move(prog));
  }
  return list;
}

std::string pluginClasses(const nuvrel::plugin::Info& info) {
  std::string s = "lv2:Plugin";
  for (const category& c : categories)
    if (info.Category == c.vst3) s += std::string(" , ") + c.lv2;
  return s;
}

std::string audioPort(uint32_t index, const lv2::AudioPort& p, bool input) {
  return text::Sprintf("\t\ta lv2:%s , lv2:AudioPort ;\n\t\tlv2:index %u ;\n\t\tlv2:symbol %s ;\n\t\tlv2:name %s\n",
                       input ? "InputPort" : "OutputPort", index, quoted(p.symbol).c_str(), quoted(p.name).c_str());
}

std::string controlPort(uint32_t index, const lv2::ControlPort& c, const param::Parameter& p) {
  std::string s = text::Sprintf(
      "\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index %u ;\n\t\tlv2:symbol %s ;\n\t\tlv2:name %s ;\n"
      "\t\tlv2:default %s ;\n\t\tlv2:minimum %s ;\n\t\tlv2:maximum %s",
      index, quoted(c.symbol).c_str(), quoted(p.Name).c_str(), floatLiteral(plainValue(p, p.DefaultValue)).c_str(),
      floatLiteral(float(p.Min)).c_str(), floatLiteral(float(p.Max)).c_str());
  for (const unit& u : units)
    if (p.Unit == u.text) s += std::string(" ;\n\t\tunits:unit ") + u.lv2;
  if (p.LogarithmicFactor() > 0) s += " ;\n\t\tlv2:portProperty pprops:logarithmic";
  if (p.StepCount > 0) s += " ;\n\t\tlv2:portProperty lv2:integer";
  return s + "\n";
}

std::string pluginData(const plugin& pl) {
  const lv2::Class& cls = *pl.cls;
  const nuvrel::plugin::Info info = cls.plugin->GetInfo();
  std::string s = std::string(prefixes) + "\n" + iri(pl.uri()) + "\n";
  s += "\ta " + pluginClasses(info) + " ;\n";
  s += "\tdoap:name " + quoted(info.Name) + " ;\n";
  s += "\tlv2:project " + iri(projectURI) + " ;\n";
  // Hosts that show a picture in their mixer strip look for its interface here, and offer the
  // feature that asks for a new picture only to a plug-in that lists it.
  const auto picture = [&](const char* uri) { return cls.inlineDisplay ? " , " + iri(uri) : std::string(); };
  s += "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , bufsz:boundedBlockLength" +
       picture(lv2::inlineDisplayQueueDrawURI) + " ;\n";
  s += "\topts:supportedOption bufsz:maxBlockLength ;\n";
  s += "\tlv2:extensionData state:interface" + picture(lv2::inlineDisplayInterfaceURI) + " ;\n";
  if (pl.ed->editor) s += "\tui:ui " + iri(pl.uiURI()) + " ;\n";
  std::vector<std::string> ports;
  uint32_t index = 0;
  for (const lv2::AudioPort& p : cls.inputs) ports.push_back(audioPort(index++, p, true));
  for (const lv2::AudioPort& p : cls.outputs) ports.push_back(audioPort(index++, p, false));
  for (const lv2::ControlPort& c : cls.controls) {
    const param::Parameter* p = pl.rt->Parameters().Get(c.parameter);
    if (!p) fail(cls.uri + ": no parameter " + std::to_string(c.parameter));
    ports.push_back(controlPort(index++, c, *p));
  }
  s += "\tlv2:port [\n";
  for (size_t k = 0; k < ports.size(); ++k) s += ports[k] + (k + 1 < ports.size() ? "\t] , [\n" : "\t] .\n");

  s += "\n" + iri(cls.StateKey()) + "\n\ta rdf:Property , owl:DatatypeProperty ;\n";
  s += "\trdfs:label " + quoted(info.Name + " state") + " ;\n";
  s += "\trdfs:comment \"The instance's parameter values and what it keeps beside them.\" ;\n";
  s += "\trdfs:range xsd:base64Binary .\n";
  if (pl.ed->editor) s += "\n" + iri(pl.uiURI()) + "\n\ta ui:X11UI ;\n" + uiFeatures;
  return s;
}

std::string manifest(const std::vector<plugin>& plugins, const std::string& dsp, const std::string& uiBinary) {
  std::string s = std::string(prefixes);
  for (const plugin& pl : plugins) {
    const nuvrel::plugin::Info info = pl.cls->plugin->GetInfo();
    int major = 0, minor = 0, micro = 0;
    if (std::sscanf(info.Version.c_str(), "%d.%d.%d", &major, &minor, &micro) != 3)
      fail(pl.uri() + ": version " + quoted(info.Version) + " is not major.minor.micro");
    s += "\n" + iri(pl.uri()) + "\n\ta lv2:Plugin ;\n\tlv2:binary " + iri(dsp) + " ;\n";
    s += "\trdfs:seeAlso " + iri(pl.file) + " ;\n";
    s += text::Sprintf("\tlv2:minorVersion %d ;\n\tlv2:microVersion %d .\n", minor, micro);
    if (pl.ed->editor) {
      s += "\n" + iri(pl.uiURI()) + "\n\ta ui:X11UI ;\n\tlv2:binary " + iri(uiBinary) + " ;\n";
      s += "\trdfs:seeAlso " + iri(pl.file) + " .\n";
    }
    for (const program& p : pl.programs) {
      s += "\n" + iri(p.uri) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " + iri(pl.uri()) + " ;\n";
      s += "\trdfs:seeAlso <presets.ttl> .\n";
    }
  }
  // The inline display's terms are defined by no vocabulary a host or validator has installed:
  // their kinds, said here, are all a reader needs of them.
  if (std::any_of(plugins.begin(), plugins.end(), [](const plugin& pl) { return pl.cls->inlineDisplay; })) {
    s += "\n" + iri(lv2::inlineDisplayInterfaceURI) + "\n\ta lv2:ExtensionData .\n";
    s += "\n" + iri(lv2::inlineDisplayQueueDrawURI) + "\n\ta lv2:Feature .\n";
  }
  const std::string vendor = plugins.front().cls->plugin->GetInfo().Vendor;
  s += "\n" + iri(projectURI) + "\n\ta doap:Project ;\n\tdoap:name " + quoted(projectName) + " ;\n";
  s += "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " + quoted(vendor) + " ;\n";
  s += "\t\tfoaf:homepage " + iri(homepage) + "\n\t] .\n";
  return s;
}

// Every port's value. Hosts apply a preset through the plug-in's state restore, which finds no
// state of ours in it and starts from a fresh instance's values: ports that hold a program's
// values at a fresh instance's (the factory programs do) change nothing then, and leave the
// values exactly as the VST3 program sets them.
std::string presets(const std::vector<plugin>& plugins) {
  std::string s = std::string(prefixes);
  for (const plugin& pl : plugins) {
    const std::string name = pl.cls->plugin->GetInfo().Name;
    for (const program& p : pl.programs) {
      s += "\n" + iri(p.uri) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " + iri(pl.uri()) + " ;\n";
      s += "\trdfs:label " + quoted(p.name) + " ;\n";
      s += "\trdfs:comment " + quoted("The factory program \"" + p.name + "\" of " + name + ".") + " ;\n";
      s += "\tlv2:port ";
      for (size_t k = 0; k < p.values.size(); ++k) {
        s += "[\n\t\tlv2:symbol " + quoted(pl.cls->controls[k].symbol) + " ;\n\t\tpset:value " +
             floatLiteral(p.values[k]) + "\n\t]" + (k + 1 < p.values.size() ? " , " : " .\n");
      }
    }
  }
  return s;
}

void write(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) fail("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tarnwick_lv2ttl BUNDLE_DIR DSP_BINARY UI_BINARY\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) fail("cannot make " + dir.string() + ": " + ec.message());

  const std::vector<lv2::Class> classes = tarnwick::LV2Classes();
  std::vector<plugin> plugins;
  for (size_t i = 0; i < classes.size(); ++i) {
    const lv2::Class& cls = classes[i];
    plugin pl{.cls = &cls, .ed = &tarnwick::editions[i], .rt = lv2::NewRuntime(cls), .file = {}, .programs = {}};
    if (!pl.rt) fail(cls.uri + ": no instance");
    pl.file = cls.uri.substr(cls.uri.rfind('/') + 1) + ".ttl";
    pl.programs = programsOf(cls, *pl.rt);
    plugins.push_back(std::move(pl));
  }
  for (const plugin& pl : plugins) write(dir / pl.file, pluginData(pl));
  write(dir / "presets.ttl", presets(plugins));
  // Last: the build takes the manifest for the whole set.
  write(dir / "manifest.ttl", manifest(plugins, argv[2], argv[3]));
  return 0;
}
