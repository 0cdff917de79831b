// The module's description as the JSON text hosts read, laid out as the published examples are.
#include <string>
#include <vector>

#include "framework/text/text.h"
#include "tools/vst3moduleinfo/moduleinfo.h"
#include "vst3/abi/factory.h"

namespace nuvrel::moduleinfo {

namespace {

std::string quote(std::string_view s) {
  // Bytes that are no UTF-8 come out as U+FFFD, so the text stays valid whatever a field held.
  const std::string clean = text::FromUTF16(text::ToUTF16(s));
  std::string out = "\"";
  for (const char c : clean) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += text::Sprintf("\\u%04x", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string boolean(bool b) { return b ? "true" : "false"; }

// A list or an object of values already written, one a line, indented one step past `indent`.
std::string block(const char* brackets, const std::vector<std::string>& items, const std::string& indent) {
  if (items.empty()) return brackets;
  std::string out(1, brackets[0]);
  out += "\n";
  for (size_t i = 0; i < items.size(); ++i) out += indent + "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
  return out + indent + brackets[1];
}

std::string member(const char* key, const std::string& value) { return quote(key) + ": " + value; }

std::string classJSON(const Class& c, const std::string& indent) {
  const std::string in = indent + "  ";
  std::vector<std::string> subCategories, snapshots;
  for (const std::string& s : c.subCategories) subCategories.push_back(quote(s));
  for (const Snapshot& s : c.snapshots) {
    snapshots.push_back(block(
        "{}", {member("Scale Factor", text::FormatFloat(s.scale)), member("Path", quote(s.path))}, in + "  "));
  }
  return block("{}",
               {
                   member("CID", quote(c.cid)),
                   member("Category", quote(c.category)),
                   member("Name", quote(c.name)),
                   member("Vendor", quote(c.vendor)),
                   member("Version", quote(c.version)),
                   member("SDKVersion", quote(c.sdkVersion)),
                   member("Sub Categories", block("[]", subCategories, in)),
                   member("Class Flags", std::to_string(c.classFlags)),
                   member("Cardinality", std::to_string(c.cardinality)),
                   member("Snapshots", block("[]", snapshots, in)),
               },
               indent);
}

}  // namespace

std::string JSON(const Module& m) {
  std::vector<std::string> classes;
  for (const Class& c : m.classes) classes.push_back(classJSON(c, "    "));
  const std::string flags = block("{}",
                                  {
                                      member("Unicode", boolean(m.flags & abi::kUnicode)),
                                      member("Classes Discardable", boolean(m.flags & abi::kClassesDiscardable)),
                                      member("Component Non Discardable",
                                             boolean(m.flags & abi::kComponentNonDiscardable)),
                                  },
                                  "    ");
  return block("{}",
               {
                   member("Name", quote(m.name)),
                   member("Version", quote(m.version)),
                   member("Factory Info", block("{}",
                                                {
                                                    member("Vendor", quote(m.vendor)),
                                                    member("URL", quote(m.url)),
                                                    member("E-Mail", quote(m.email)),
                                                    member("Flags", flags),
                                                },
                                                "  ")),
                   member("Compatibility", "[]"),
                   member("Classes", block("[]", classes, "  ")),
               },
               "") +
         "\n";
}

}  // namespace nuvrel::moduleinfo
