#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/text/text.h"
#include "tools/render/render.h"

namespace nuvrel::render {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Words split at blanks; a word in double quotes may contain blanks.
Result<std::vector<std::string>> words(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return errors::Fail(errors::New("unterminated quote"));
      out.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !isBlank(line[end])) ++end;
    out.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace

Result<Setting> ParseSetting(std::string_view arg) {
  const size_t eq = arg.find('=');
  if (eq != std::string_view::npos) {
    Setting s{std::string(trim(arg.substr(0, eq))), std::string(trim(arg.substr(eq + 1)))};
    if (!s.parameter.empty() && !s.value.empty()) return s;
  }
  return errors::Fail(errors::New(
      text::Sprintf("render: setting %s: expected Name=Value", text::Quote(arg).c_str())));
}

bool ParseNumber(std::string_view s, double& out) {
  const std::string str(s);
  errno = 0;
  char* end = nullptr;
  out = std::strtod(str.c_str(), &end);
  return !str.empty() && *end == '\0' && errno == 0 && std::isfinite(out);
}

Result<std::vector<AutomationPoint>> ParseAutomation(std::string_view textIn) {
  std::vector<AutomationPoint> points;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= textIn.size()) {
    size_t end = textIn.find('\n', pos);
    if (end == std::string_view::npos) end = textIn.size();
    const std::string_view line = trim(textIn.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line.front() == '#') continue;

    auto fail = [&](const std::string& why) {
      return errors::Fail(errors::New(text::Sprintf("line %d: %s", lineNo, why.c_str())));
    };
    auto w = words(line);
    if (!w) return fail(w.error().Text());
    if (w->size() < 3) return fail("expected \"seconds parameter value\"");

    const std::string& t = w->front();
    double seconds = 0;
    if (!ParseNumber(t, seconds) || seconds < 0) {
      return fail(text::Sprintf("bad time %s (seconds from the start, 0 or more)", text::Quote(t).c_str()));
    }
    AutomationPoint p;
    p.seconds = seconds;
    p.value = w->back();
    for (size_t i = 1; i + 1 < w->size(); ++i) {
      if (i > 1) p.parameter += ' ';
      p.parameter += (*w)[i];
    }
    p.line = lineNo;
    points.push_back(std::move(p));
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const AutomationPoint& a, const AutomationPoint& b) { return a.seconds < b.seconds; });
  return points;
}

Result<std::vector<AutomationPoint>> ReadAutomation(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return errors::Fail(errors::New(text::Sprintf("render: read automation %s: cannot open the file", path.c_str())));
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    return errors::Fail(errors::New(text::Sprintf("render: read automation %s: read failed", path.c_str())));
  }
  auto points = ParseAutomation(buf.str());
  if (!points) return errors::Fail(errors::Wrap(text::Sprintf("render: automation %s", path.c_str()), points.error()));
  return points;
}

}  // namespace nuvrel::render
