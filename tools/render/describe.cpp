#include "framework/text/text.h"
#include "tools/render/render.h"

namespace nuvrel::render {

std::string DescribeClass(Plugin& plugin) {
  std::string out = text::Sprintf("%s parameters:\n", text::Quote(plugin.ClassName()).c_str());
  for (const auto& p : plugin.Parameters()) {
    std::string unit = p.units.empty() ? "" : " " + p.units;
    out += text::Sprintf("  %u %s (%s): %s..%s%s, now %s\n", static_cast<unsigned>(p.id), text::Quote(p.title).c_str(),
                         text::Quote(p.shortTitle).c_str(), text::FormatFloat(p.min).c_str(),
                         text::FormatFloat(p.max).c_str(), unit.c_str(), plugin.ValueText(p.id).c_str());
  }
  const auto programs = plugin.Programs();
  const std::string kind(plugin.ProgramsName());
  if (programs.empty()) {
    out += "  no factory " + kind + "\n";
  } else {
    out += "  " + kind + ":";
    for (size_t i = 0; i < programs.size(); ++i) out += (i ? ", " : " ") + text::Quote(programs[i]);
    out += "\n";
  }
  return out;
}

}  // namespace nuvrel::render
