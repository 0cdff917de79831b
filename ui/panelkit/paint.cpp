#include <cmath>
#include <mutex>

#include "framework/text/text.h"
#include "ui/fontstore/fontstore.h"
#include "ui/panelkit/panel_internal.h"

namespace nuvrel::panelkit {

std::u32string runes(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out.push_back(text::NextRune(s, i));
  return out;
}

std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t r : s) {
    if (r > 0x10ffff || (r >= 0xd800 && r <= 0xdfff)) r = 0xfffd;
    if (r < 0x80) {
      out.push_back(char(r));
    } else if (r < 0x800) {
      out.push_back(char(0xc0 | (r >> 6)));
      out.push_back(char(0x80 | (r & 0x3f)));
    } else if (r < 0x10000) {
      out.push_back(char(0xe0 | (r >> 12)));
      out.push_back(char(0x80 | ((r >> 6) & 0x3f)));
      out.push_back(char(0x80 | (r & 0x3f)));
    } else {
      out.push_back(char(0xf0 | (r >> 18)));
      out.push_back(char(0x80 | ((r >> 12) & 0x3f)));
      out.push_back(char(0x80 | ((r >> 6) & 0x3f)));
      out.push_back(char(0x80 | (r & 0x3f)));
    }
  }
  return out;
}

namespace {
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
}  // namespace

bool look::operator==(const look& o) const {
  return sameValue(value, o.value) && focused == o.focused && disabled == o.disabled && ent == o.ent;
}

std::unique_ptr<fontstore::Face> newFace(bool bold, double pixelSize) {
  return std::make_unique<fontstore::Face>(bold ? fontstore::LiberationSansBold : fontstore::LiberationSansRegular,
                                           pixelSize);
}

double textWidth(bool bold, std::string_view s, double size) {
  static std::mutex mu;
  static std::map<std::pair<double, bool>, std::unique_ptr<fontstore::Face>> faces;
  std::lock_guard lock(mu);
  auto& face = faces[{size, bold}];
  if (!face) face = newFace(bold, size);
  return double(face->Advance(s)) / 64;
}

raster::Color mix(raster::Color a, raster::Color b, double t) {
  auto channel = [t](uint8_t x, uint8_t y) { return uint8_t(double(x) + (double(y) - double(x)) * t + 0.5); };
  return {channel(a.R, b.R), channel(a.G, b.G), channel(a.B, b.B), 255};
}

int64_t penStart(align a, double x, double scale, int64_t width64) {
  int64_t pen = std::llround(x * scale * 64);
  if (a == alignCenter) pen -= width64 / 2;
  if (a == alignRight) pen -= width64;
  return (pen + 32) & ~int64_t(63);
}

void canvas::target(raster::Image& img, double scale) {
  if (scale != scale_ || !haveFaces_) {
    faces_.clear();
    haveFaces_ = true;
  }
  if (&img != img_ || img.Pix.data() != pix_ || img.Width != width_ || img.Height != height_ ||
      img.Stride != stride_) {
    ctx_ = raster::Context(img);
    img_ = &img;
    pix_ = img.Pix.data();
    width_ = img.Width;
    height_ = img.Height;
    stride_ = img.Stride;
  }
  scale_ = scale;
}

void canvas::fill(raster::Color c, rect r) {
  if (!img_) return;
  c.A = 255;
  raster::Path p;
  p.Rect(r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_);
  ctx_.Fill(p, c);
}

void canvas::round(raster::Color c, rect r, double radius) {
  if (!img_) return;
  c.A = 255;
  ctx_.Fill(raster::RoundedRect(r.x * scale_, r.y * scale_, r.w * scale_, r.h * scale_, radius * scale_), c);
}

void canvas::box(raster::Color fillColor, raster::Color border, rect r, double radius) {
  round(border, r, radius);
  round(fillColor, rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, radius - 1);
}

void canvas::text(bool bold, align a, raster::Color c, std::string_view s, double x, double y, double size) {
  if (!img_) return;
  auto& face = faces_[{size, bold}];
  if (!face) face = newFace(bold, size * scale_);
  int64_t pen = penStart(a, x, scale_, face->Advance(s));
  face->Draw(*img_, s, pen, int(std::lround(y * scale_)), c);
}

look panelState::lookOf(widget* w) {
  look l;
  l.value = value(w);
  l.disabled = !w->data().enabled();
  l.focused = focus == w;
  if (entry && entry->w == w) l.ent = *entry;
  return l;
}

std::vector<look> panelState::looks() {
  std::vector<look> out;
  out.reserve(widgets.size());
  for (auto& w : widgets) out.push_back(lookOf(w.get()));
  return out;
}

bool panelState::changed() {
  if (painted.size() != widgets.size()) return true;
  // Compared in place: a look built per tick would copy an open entry's text every time.
  for (size_t i = 0; i < widgets.size(); i++) {
    widget* w = widgets[i].get();
    const look& p = painted[i];
    const bool open = entry && entry->w == w;
    if (!sameValue(value(w), p.value) || (focus == w) != p.focused || !w->data().enabled() != p.disabled ||
        open != p.ent.has_value() || (open && !(*p.ent == *entry)))
      return true;
  }
  return false;
}

std::vector<State> panelState::states() {
  std::vector<State> out;
  out.reserve(painted.size());
  for (size_t i = 0; i < painted.size() && i < widgets.size(); i++) {
    const look& l = painted[i];
    base& b = widgets[i]->data();
    State s;
    s.ID = b.common.ID;
    s.Value = l.value;
    s.Text = b.shown(l.value);
    s.Focused = l.focused;
    s.Disabled = l.disabled;
    s.Typing = l.ent.has_value();
    s.Pressed = false;
    out.push_back(std::move(s));
  }
  return out;
}

void panelState::tick() {
  if (!window) return;
  if (layout.Skin && layout.Skin->Tick()) {
    invalidate();
    return;
  }
  if (changed()) invalidate();
}

void panelState::paint(raster::Image& img, double scale) {
  canvas.target(img, scale);
  painted = looks();
  if (layout.Skin) layout.Skin->Paint(img, scale, states());
  for (size_t i = 0; i < painted.size() && i < widgets.size(); i++) {
    if (!painted[i].ent) continue;
    if (auto f = widgets[i]->field()) drawEntry(*painted[i].ent, *f);
  }
}

void panelState::drawEntry(const panelkit::entry& e, rect f) {
  double cy = f.y + f.h / 2;
  canvas.box(colorBody, colorAccent, f, boxRadius);
  intptr_t from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  if (from != to) {
    double x0 = e.offset(from, f), x1 = e.offset(to, f);
    canvas.fill(mix(colorBody, colorAccent, 0.45), rect{x0, cy - 8, x1 - x0, 16});
  }
  canvas.text(true, alignLeft, colorText, utf8(e.text), e.offset(0, f), cy + 4.5, textSize);
  canvas.fill(colorText, rect{e.offset(e.caret, f), cy - 8, 1, 16});
}

}  // namespace nuvrel::panelkit
