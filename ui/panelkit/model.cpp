#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

#include "framework/text/text.h"
#include "ui/panelkit/panel_internal.h"

namespace nuvrel::panelkit {

namespace {

// Bytes of the white-space character at the front (or back) of s, 0 when there is none. A
// space is at most three bytes long, and no shorter tail of a character decodes to one rune.
size_t spaceAt(std::string_view s, bool back) {
  for (size_t n = 1; n <= 3 && n <= s.size(); n++) {
    std::u32string r = runes(back ? s.substr(s.size() - n) : s.substr(0, n));
    if (r.size() == 1 && r[0] != 0xfffd) return isSpace(r[0]) ? n : 0;
  }
  return 0;
}

std::string_view trim(std::string_view s) {
  while (size_t n = spaceAt(s, false)) s.remove_prefix(n);
  while (size_t n = spaceAt(s, true)) s.remove_suffix(n);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// The whole text as a float, in the same form whatever the process locale is.
std::optional<double> readFloat(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large reads as an infinity (which callers refuse), too small as zero.
    size_t e = s.find_first_of("eE");
    v = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-' ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

const std::regex& numberText() {
  static const std::regex re(R"(^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?)");
  return re;
}

}  // namespace

splitText split(std::string_view text) {
  std::string_view t = trim(text);
  std::match_results<std::string_view::const_iterator> m;
  splitText out;
  if (std::regex_search(t.begin(), t.end(), m, numberText(), std::regex_constants::match_continuous)) {
    size_t n = size_t(m.length(0));
    out.number = std::string(t.substr(0, n));
    out.unit = std::string(trim(t.substr(n)));
  } else {
    out.unit = std::string(t);
  }
  return out;
}

bool base::enabled() const {
  if (param && (param->Flags & param::IsReadOnly)) return false;
  if (common.Enabled) return common.Enabled();
  return true;
}

double base::snap(double v) const {
  v = std::clamp(v, 0.0, 1.0);
  if (steps > 0) v = std::round(v * double(steps)) / double(steps);
  return v;
}

double base::moved(double v, double n) const {
  if (steps > 0) return snap(snap(v) + n / double(steps));
  return snap(snap(v) + n / 100);
}

std::string base::shown(double v) const {
  if (common.Format) return common.Format(v);
  std::string s(trim(param->FormatValue(v)));
  const std::string& unit = param->Unit;
  if (!unit.empty() && !(s.size() >= unit.size() && s.compare(s.size() - unit.size(), unit.size(), unit) == 0))
    s += " " + unit;
  return s;
}

std::string base::editable(double v) const {
  std::string s = shown(v);
  splitText parts = split(s);
  if (parts.number.empty()) return s;
  // A number alone reads in the parameter's own unit, or in the unit its readout shows. A
  // readout in thousands of the unit offers its number with the "k" the parser takes, so that
  // the text reads back as the value shown: "1.00 kHz" offers "1.00k", where "1.00" would be
  // read as 1 Hz.
  return factor(parts.unit, v) == 1000 ? parts.number + "k" : parts.number;
}

std::optional<double> base::factor(std::string_view unit, double v) const {
  std::string u = lower(unit);
  std::string own = lower(param->Unit);
  if (u == "k" || (!own.empty() && u == "k" + own)) return 1000.0;
  if (u.empty() || u == own || u == lower(split(shown(v)).unit)) return 1.0;
  if (param->Unit == "ms" && unit == "s") return 1000.0;
  return std::nullopt;
}

std::optional<double> base::plain(std::optional<double> x) const {
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return snap(param->Normalize(*x));
}

std::optional<double> base::parse(std::string_view text, double v) const {
  if (common.Parse) return plain(common.Parse(std::string(text)));
  splitText parts = split(text);
  if (!parts.number.empty()) {
    auto f = factor(parts.unit, v);
    if (!f) return std::nullopt;
    std::string number = parts.number;
    if (auto comma = number.find(','); comma != std::string::npos) number[comma] = '.';
    if (*f == 1) {
      if (auto r = param->ParseValue(number)) return snap(*r);
    }
    auto x = readFloat(number);
    if (!x) return std::nullopt;
    return plain(*x * *f);
  }
  std::string whole(trim(text));
  if (readFloat(whole)) return std::nullopt;
  auto r = param->ParseValue(whole);
  if (!r) return std::nullopt;
  return snap(*r);
}

bool base::keep(double v) const {
  if (common.Edit) {
    common.Edit(v);
    return true;
  }
  if (common.Local) {
    common.Local->SetNormalized(v);
    return true;
  }
  return false;
}

double base::reset() const { return snap(param->DefaultValue); }

errors::Result<base> newBase(const Common& c, const Source& source, const std::string& title) {
  base b;
  b.common = c;
  b.param = c.Local ? c.Local : source.Get(c.ID);
  if (!b.param)
    return errors::Fail(errors::New(text::Sprintf("panelkit: %s has no parameter %u", text::Quote(title).c_str(), c.ID)));
  b.steps = b.param->StepCount;
  if (c.Step != 0) {
    double n = (b.param->Max - b.param->Min) / c.Step;
    // A count too large for steps (an overflow to infinity included) cannot be converted.
    if (!(n >= 1) || !(n < 0x1p63) || std::abs(n - std::round(n)) > 0.000001)
      return errors::Fail(errors::New(text::Sprintf("panelkit: the step %s does not divide the range of %s",
                                                    text::FormatFloat(c.Step).c_str(),
                                                    text::Quote(b.param->Name).c_str())));
    b.steps = intptr_t(std::round(n));
  }
  return b;
}

std::optional<rect> dial::field() const {
  double w = std::max(56.0, 2 * r + 16);
  return rect{x - w / 2, valueY - 10, w, 20};
}

part dial::hit(double px, double py) const {
  if (std::hypot(px - x, py - y) <= r + 4) return partBody;
  if (field()->contains(px, py)) return partValue;
  return partNone;
}

void dial::press(panelState& p, part pt, double px, double py) {
  if (pt == partValue) {
    p.open(this);
    return;
  }
  if (!p.hold(this)) return;
  p.raw = place(std::clamp(p.value(this), 0.0, 1.0));
  p.lastX = px;
  p.lastY = py;
}

bool dial::turn(panelState& p, double n) {
  double v = p.value(this);
  double m = b.moved(v, n);
  if (m != b.snap(v)) p.set(this, m);
  return true;
}

void dial::enter(panelState& p) { p.open(this); }

errors::Result<std::unique_ptr<widget>> buildDial(const Dial& d, base b) {
  auto w = std::make_unique<dial>();
  w->r = d.Radius != 0 ? d.Radius : dialRadius;
  w->valueY = d.ValueY != 0 ? d.ValueY : d.Y + w->r + 14;
  if (bool(d.Place) != bool(d.At))
    return errors::Fail(
        errors::New(text::Sprintf("panelkit: the dial of %s needs both Place and At", text::Quote(b.param->Name).c_str())));
  w->place = d.Place ? d.Place : [](double v) { return v; };
  w->at = d.At ? d.At : [](double v) { return v; };
  w->x = d.X;
  w->y = d.Y;
  w->b = std::move(b);
  return std::unique_ptr<widget>(std::move(w));
}

double panelState::value(widget* w) {
  base& b = w->data();
  double v = 0;
  if (b.common.Local) {
    v = b.common.Local->GetNormalized();
  } else if (params) {
    v = params->Normalized(b.common.ID).first;
  }
  return b.common.Value ? b.common.Value(v) : v;
}

void panelState::set(widget* w, double v) {
  base& b = w->data();
  if (!b.param) return;
  double n = b.snap(v);
  if (n == value(w)) return;
  intptr_t gen = attachment;
  if (!b.keep(n)) {
    if (drag.Begin(b.common.ID, 0, 0)) return;
    drag.Set(n);
    drag.End();
  }
  if (attached(gen)) invalidate();
}

bool panelState::hold(widget* w) {
  intptr_t gen = attachment;
  base& b = w->data();
  bool hosted = b.param && !b.common.Local && !b.common.Edit;
  if (hosted) {
    errors::Error err = drag.Begin(b.common.ID, 0, 0);
    if (err || !drag.Active() || !attached(gen)) {
      if (!err && drag.Active()) drag.End();
      return false;
    }
  }
  held = w;
  if (!window || !window->Capture()) {
    release();
    return false;
  }
  return attached(gen) && held == w;
}

void panelState::change(double v) {
  if (!held) return;
  intptr_t gen = attachment;
  if (!held->data().keep(v)) drag.Set(v);
  if (attached(gen)) invalidate();
}

void panelState::release() {
  widget* was = held;
  held = nullptr;
  if (drag.Active()) drag.End();
  if (was && window) window->ReleaseCapture();
}

std::pair<widget*, part> panelState::at(double x, double y) {
  for (auto& w : widgets) {
    part pt = w->hit(x, y);
    if (pt != partNone && w->data().enabled()) return {w.get(), pt};
  }
  return {nullptr, partNone};
}

void panelState::attach(Window* win) {
  attachment++;
  window = win;
  painted.clear();
  if (layout.OnAttach) layout.OnAttach();
}

void panelState::detach() {
  if (layout.OnDetach) layout.OnDetach();
  if (layout.Input) layout.Input->Cancel();
  closeEntry();
  release();
  focus = nullptr;
  click = {};
  attachment++;
  window = nullptr;
}

Panel::Panel(std::unique_ptr<panelState> s) : s_(std::move(s)) {}
Panel::~Panel() = default;

void Panel::Attach(Window* win) { s_->attach(win); }
void Panel::Detach() { s_->detach(); }
bool Panel::Event(const native::Event& ev) { return s_->event(ev); }
void Panel::Tick() { s_->tick(); }
void Panel::Paint(raster::Image& img, double scale) { s_->paint(img, scale); }
const Layout& Panel::GetLayout() const { return s_->layout; }

errors::Result<std::unique_ptr<Panel>> New(std::shared_ptr<editorkit::Params> params, const Source& source,
                                           Layout layout) {
  auto s = std::make_unique<panelState>();
  s->layout = std::move(layout);
  s->params = params;
  s->drag.Params = std::move(params);
  s->now = [] { return std::chrono::steady_clock::now(); };
  for (const Control& c : s->layout.Controls) {
    const Dial& d = std::get<Dial>(c);
    auto b = newBase(d, source, s->layout.Title);
    if (!b) return errors::Fail(b.error());
    auto w = buildDial(d, std::move(*b));
    if (!w) return errors::Fail(w.error());
    s->widgets.push_back(std::move(*w));
  }
  return std::make_unique<Panel>(std::move(s));
}

}  // namespace nuvrel::panelkit
