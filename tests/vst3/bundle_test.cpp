// The bundle as a host's browser reads it before it loads the module: moduleinfo.json says what
// the factory answers, field for field, and lists the snapshots the bundle carries, which show
// each class's editor at its defaults at the editor's size for each scale.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text/text.h"
#include "tests/golden/golden.h"
#include "tests/vst3/host_fixture.h"
#include "ui/pngfile/pngfile.h"

namespace nuvrel::hosttest {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// A strict JSON reader (RFC 8259, which every JSON5 reader accepts), objects in file order.

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  // The member's value; null when there is none.
  const Json& operator[](std::string_view key) const {
    static const Json none;
    for (const auto& [k, v] : members)
      if (k == key) return v;
    return none;
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> out;
    for (const auto& m : members) out.push_back(m.first);
    return out;
  }
};

class jsonReader {
 public:
  // The value the whole text holds; none at the first fault, with where it is in Fault().
  static std::optional<Json> Read(std::string_view s, std::string& fault) {
    jsonReader r(s);
    std::optional<Json> v = r.value();
    r.space();
    if (v && r.at_ != s.size()) v = r.fail("text after the value");
    fault = r.fault_;
    return v;
  }

 private:
  explicit jsonReader(std::string_view s) : s_(s) {}

  std::nullopt_t fail(const char* what) {
    if (fault_.empty()) fault_ = text::Sprintf("%s at byte %zu", what, at_);
    return std::nullopt;
  }
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  bool take(char c) {
    space();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  bool word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  std::optional<Json> value() {
    space();
    Json v;
    if (at_ >= s_.size()) return fail("no value");
    const char c = s_[at_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') {
      auto s = string();
      if (!s) return std::nullopt;
      v.kind = Json::Kind::String;
      v.text = std::move(*s);
      return v;
    }
    for (const bool b : {true, false}) {
      if (!word(b ? "true" : "false")) continue;
      v.kind = Json::Kind::Bool;
      v.boolean = b;
      return v;
    }
    if (word("null")) return v;
    const size_t from = at_;
    while (at_ < s_.size() && std::string_view("+-.0123456789eE").find(s_[at_]) != std::string_view::npos) ++at_;
    const std::string number(s_.substr(from, at_ - from));
    char* end = nullptr;
    v.number = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size()) return fail("no value");
    v.kind = Json::Kind::Number;
    return v;
  }

  std::optional<Json> object() {
    Json v;
    v.kind = Json::Kind::Object;
    ++at_;
    if (take('}')) return v;
    do {
      space();
      auto key = string();
      if (!key) return std::nullopt;
      if (!take(':')) return fail("no ':' after a key");
      auto member = value();
      if (!member) return std::nullopt;
      v.members.emplace_back(std::move(*key), std::move(*member));
    } while (take(','));
    if (!take('}')) return fail("no '}' or ',' after a member");
    return v;
  }

  std::optional<Json> array() {
    Json v;
    v.kind = Json::Kind::Array;
    ++at_;
    if (take(']')) return v;
    do {
      auto item = value();
      if (!item) return std::nullopt;
      v.items.push_back(std::move(*item));
    } while (take(','));
    if (!take(']')) return fail("no ']' or ',' after an item");
    return v;
  }

  std::optional<std::string> string() {
    if (at_ >= s_.size() || s_[at_] != '"') return fail("no string");
    ++at_;
    std::string out;
    std::u16string units;  // a run of \u escapes, which may pair surrogates
    while (at_ < s_.size() && s_[at_] != '"') {
      const char c = s_[at_++];
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control character in a string");
      if (c != '\\') {
        out += text::FromUTF16(std::exchange(units, {}));
        out += c;
        continue;
      }
      if (at_ >= s_.size()) break;
      const char e = s_[at_++];
      if (e == 'u') {
        const std::string digits(s_.substr(at_, 4));
        char* end = nullptr;
        const unsigned long unit = std::strtoul(digits.c_str(), &end, 16);
        if (digits.size() != 4 || end != digits.c_str() + 4) return fail("a \\u escape without four digits");
        units += char16_t(unit);
        at_ += 4;
        continue;
      }
      out += text::FromUTF16(std::exchange(units, {}));
      const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
      const size_t k = from.find(e);
      if (k == std::string_view::npos) return fail("an unknown escape");
      out += to[k];
    }
    if (at_ >= s_.size()) return fail("an open string");
    ++at_;
    return out + text::FromUTF16(units);
  }

  std::string_view s_;
  size_t at_ = 0;
  std::string fault_;
};

TEST(JsonReader, RefusesWhatHostsWouldNotRead) {
  std::string fault;
  auto v = jsonReader::Read(R"({"a": [1, 2.5, true, false, null], "b": "x\"\u00fc\ud83d\ude00"})", fault);
  ASSERT_TRUE(v.has_value()) << fault;
  EXPECT_EQ((*v)["a"].items.size(), 5u);
  EXPECT_EQ((*v)["a"].items[1].number, 2.5);
  EXPECT_TRUE((*v)["a"].items[2].boolean);
  EXPECT_FALSE((*v)["a"].items[3].boolean);
  EXPECT_EQ((*v)["b"].text, "x\"\u00fc\U0001F600");
  for (const char* bad : {R"({"a": 1,})", R"([1 2])", R"({"a" 1})", "{\"a\": \"\n\"}", R"({"a": 1} x)", R"("open)"}) {
    EXPECT_FALSE(jsonReader::Read(bad, fault).has_value()) << bad;
  }
}

// ---------------------------------------------------------------------------------------------
// The bundle

const fs::path bundle = NUVREL_BUNDLE;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ModuleInfoTest : public BundleTest<productBundle> {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    const fs::path path = bundle / "Contents/Resources/moduleinfo.json";
    ASSERT_TRUE(fs::exists(path)) << path;
    std::string fault;
    auto v = jsonReader::Read(readAll(path), fault);
    ASSERT_TRUE(v.has_value()) << path << ": " << fault;
    info = std::move(*v);
  }

  std::string cid(const rh::ClassInfo& c) { return rh::FormatTUID(reinterpret_cast<const sb::int8*>(c.cid.data())); }

  Json info;
};

using Keys = std::vector<std::string>;

TEST_F(ModuleInfoTest, SaysWhatTheFactoryAnswers) {
  EXPECT_EQ(info.Keys(), (Keys{"Name", "Version", "Factory Info", "Compatibility", "Classes"}));
  EXPECT_EQ(info["Name"].text, bundle.stem().string());

  auto factory = module->FactoryInfo();
  ASSERT_TRUE(factory.has_value());
  const Json& fi = info["Factory Info"];
  EXPECT_EQ(fi.Keys(), (Keys{"Vendor", "URL", "E-Mail", "Flags"}));
  EXPECT_EQ(fi["Vendor"].text, factory->vendor);
  EXPECT_EQ(fi["URL"].text, factory->url);
  EXPECT_EQ(fi["E-Mail"].text, factory->email);
  const Json& flags = fi["Flags"];
  EXPECT_EQ(flags.Keys(), (Keys{"Unicode", "Classes Discardable", "Component Non Discardable"}));
  const struct {
    const char* key;
    sb::int32 bit;
  } bits[] = {{"Unicode", sb::PFactoryInfo::kUnicode},
              {"Classes Discardable", sb::PFactoryInfo::kClassesDiscardable},
              {"Component Non Discardable", sb::PFactoryInfo::kComponentNonDiscardable}};
  for (const auto& b : bits) {
    EXPECT_EQ(flags[b.key].kind, Json::Kind::Bool) << b.key;
    EXPECT_EQ(flags[b.key].boolean, (factory->flags & b.bit) != 0) << b.key;
  }
  EXPECT_EQ(info["Compatibility"].kind, Json::Kind::Array);
  EXPECT_TRUE(info["Compatibility"].items.empty());

  auto f3 = rh::QueryInterface<sb::IPluginFactory3>(module->Factory());
  ASSERT_TRUE(f3);
  const auto classes = module->Classes();
  const Json& listed = info["Classes"];
  ASSERT_EQ(listed.items.size(), classes.size());
  for (size_t i = 0; i < classes.size(); ++i) {
    const rh::ClassInfo& c = classes[i];
    SCOPED_TRACE(c.name);
    const Json& entry = listed.items[i];
    EXPECT_EQ(entry.Keys(), (Keys{"CID", "Category", "Name", "Vendor", "Version", "SDKVersion", "Sub Categories",
                                  "Class Flags", "Cardinality", "Snapshots"}));
    EXPECT_EQ(entry["CID"].text, cid(c));
    EXPECT_EQ(entry["CID"].text.size(), 32u);
    EXPECT_EQ(entry["Category"].text, c.category);
    EXPECT_EQ(entry["Name"].text, c.name);
    EXPECT_EQ(entry["Cardinality"].number, c.cardinality);

    sb::PClassInfoW w;
    ASSERT_EQ(f3->getClassInfoUnicode(c.index, &w), sb::kResultOk);
    EXPECT_EQ(entry["Vendor"].text, rh::FromString128(w.vendor, 64));
    EXPECT_EQ(entry["Version"].text, rh::FromString128(w.version, 64));
    EXPECT_EQ(entry["SDKVersion"].text, rh::FromString128(w.sdkVersion, 64));
    EXPECT_EQ(entry["Class Flags"].number, w.classFlags);
    std::string joined;
    for (const Json& s : entry["Sub Categories"].items) joined += (joined.empty() ? "" : "|") + s.text;
    EXPECT_EQ(joined, w.subCategories);
    EXPECT_EQ(joined, "Fx|Distortion");
    // The module's version is its classes'.
    EXPECT_EQ(info["Version"].text, entry["Version"].text);
  }
}

// The defaults pictures the editor's own tests keep, for the classes with an editor.
const struct {
  const char* className;
  const char* golden;
} defaultsPictures[] = {{"Tarnwick", "tarnwick-defaults"}, {"Feldspan", "feldspan-untouched"}};

TEST_F(ModuleInfoTest, ListsTheSnapshotsOfEveryEditor) {
  std::vector<std::string> listedFiles;
  int editors = 0;
  for (size_t i = 0; i < module->Classes().size(); ++i) {
    const rh::ClassInfo c = module->Classes()[i];
    SCOPED_TRACE(c.name);
    const Json& snapshots = info["Classes"].items.at(i)["Snapshots"];
    ASSERT_EQ(snapshots.kind, Json::Kind::Array);
    rh::Instance inst = create(c.name.c_str());
    auto view = inst.CreateView("editor");
    if (!view) {
      EXPECT_TRUE(snapshots.items.empty()) << "a class without an editor has no snapshot";
      continue;
    }
    ++editors;
    sb::ViewRect size{};
    ASSERT_EQ(view->getSize(&size), sb::kResultOk);
    const std::string dir = "Contents/Resources/Snapshots/";
    const struct {
      double scale;
      std::string path;
    } want[] = {{1, dir + cid(c) + "_snapshot.png"}, {2, dir + cid(c) + "_snapshot_2.0x.png"}};
    ASSERT_EQ(snapshots.items.size(), std::size(want));
    for (size_t k = 0; k < std::size(want); ++k) {
      const Json& s = snapshots.items[k];
      EXPECT_EQ(s.Keys(), (Keys{"Scale Factor", "Path"}));
      EXPECT_EQ(s["Scale Factor"].number, want[k].scale);
      EXPECT_EQ(s["Path"].text, want[k].path);
      listedFiles.push_back(fs::path(s["Path"].text).filename());
      auto img = pngfile::Read(bundle / s["Path"].text);
      ASSERT_TRUE(img.has_value()) << img.error().Text();
      EXPECT_EQ(img->Width, int(size.getWidth() * want[k].scale)) << want[k].path;
      EXPECT_EQ(img->Height, int(size.getHeight() * want[k].scale)) << want[k].path;
      if (want[k].scale != 1) continue;
      const auto golden = std::find_if(std::begin(defaultsPictures), std::end(defaultsPictures),
                                       [&](const auto& d) { return c.name == d.className; });
      ASSERT_NE(golden, std::end(defaultsPictures)) << "no defaults picture to compare with";
      auto expected = pngfile::Read(std::string(NUVREL_EDITOR_GOLDENS) + "/" + golden->golden + ".png");
      ASSERT_TRUE(expected.has_value()) << expected.error().Text();
      const golden::Difference d = golden::Compare(*img, *expected, 2);
      EXPECT_TRUE(d.Matches()) << want[k].path << " is not the editor at its defaults: " << d.pixels
                               << " pixels differ, by up to " << d.largest;
    }
  }
  EXPECT_EQ(editors, 2) << "Tarnwick and Feldspan have editors";
  // Nothing else in the folder: hosts would take a stray picture for a class's.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(bundle / "Contents/Resources/Snapshots")) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  std::sort(listedFiles.begin(), listedFiles.end());
  EXPECT_EQ(files, listedFiles);
}

}  // namespace
}  // namespace nuvrel::hosttest
