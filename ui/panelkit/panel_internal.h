#pragma once
// The panel's insides, shared by its source files and tests.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/editorkit/editorkit.h"
#include "ui/fontstore/face.h"
#include "ui/panelkit/panelkit.h"
#include "ui/raster/raster.h"

namespace nuvrel::panelkit {

inline constexpr double dragRange = 200;
inline constexpr double fineDrag = 10;
inline constexpr std::chrono::milliseconds doubleClick{400};
inline constexpr double doubleReach = 4;
inline constexpr intptr_t entryLimit = 24;
inline constexpr double textSize = 12;
inline constexpr double boxRadius = 4;

inline constexpr raster::Color colorBody{50, 50, 54, 255};
inline constexpr raster::Color colorAccent{242, 169, 59, 255};
inline constexpr raster::Color colorText{243, 241, 236, 255};

enum align { alignLeft = 0, alignCenter = 1, alignRight = 2 };

enum part { partNone = 0, partBody = 1, partValue = 2 };

struct rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const { return x <= px && px < x + w && y <= py && py < y + h; }
  bool operator==(const rect&) const = default;
};

// Typed or shown text cut into its leading number and the unit after it.
struct splitText {
  std::string number;
  std::string unit;
};
splitText split(std::string_view text);

// The binding every widget kind shares.
struct base {
  Common common;
  param::ParameterPtr param;
  intptr_t steps = 0;  // snapping steps over 0..1; 0 continuous
  double wheel = 0;    // wheel notches not yet applied

  bool enabled() const;
  double snap(double v) const;
  double moved(double v, double n) const;
  std::string shown(double v) const;
  std::string editable(double v) const;
  std::optional<double> factor(std::string_view unit, double v) const;
  std::optional<double> plain(std::optional<double> x) const;
  // The normalized value typed text stands for.
  std::optional<double> parse(std::string_view text, double v) const;
  // True when the value stayed in the editor (hook or local parameter) and the host need not
  // be told.
  bool keep(double v) const;
  double reset() const;
};

errors::Result<base> newBase(const Common& c, const Source& source, const std::string& title);

struct panelState;

class widget {
 public:
  virtual ~widget() = default;
  virtual base& data() = 0;
  virtual std::optional<rect> field() const = 0;
  virtual part hit(double x, double y) const = 0;
  virtual void press(panelState& p, part pt, double x, double y) = 0;
  virtual bool turn(panelState& p, double n) = 0;
  virtual void enter(panelState& p) = 0;
  // The part on which a double click resets the value.
  virtual part resetsAt() const = 0;
};

class dial final : public widget {
 public:
  base b;
  double x = 0, y = 0, r = 0, valueY = 0;
  std::function<double(double)> place, at;

  base& data() override { return b; }
  std::optional<rect> field() const override;
  part hit(double px, double py) const override;
  void press(panelState& p, part pt, double px, double py) override;
  bool turn(panelState& p, double n) override;
  void enter(panelState& p) override;
  part resetsAt() const override { return partBody; }
};

errors::Result<std::unique_ptr<widget>> buildDial(const Dial& d, base b);

struct entry {
  widget* w = nullptr;
  std::u32string text;
  intptr_t caret = 0;
  intptr_t anchor = 0;
  std::string before;

  bool operator==(const entry&) const = default;
  void insert(std::u32string_view s);
  void erase(intptr_t d);
  // Caret and anchor to the character boundary nearest to x.
  void place(double x, rect f);
  double offset(intptr_t i, rect f) const;
};

struct look {
  double value = 0;
  bool focused = false;
  bool disabled = false;
  std::optional<entry> ent;
  bool operator==(const look& o) const;
};

struct click {
  widget* w = nullptr;
  part pt = partNone;
  double x = 0, y = 0;
  std::chrono::steady_clock::time_point time{};
};

// Fills and text in logical units over one frame image.
class canvas {
 public:
  void target(raster::Image& img, double scale);
  void fill(raster::Color c, rect r);
  void round(raster::Color c, rect r, double radius);
  void box(raster::Color fillColor, raster::Color border, rect r, double radius);
  void text(bool bold, align a, raster::Color c, std::string_view s, double x, double y, double size);

  double scale() const { return scale_; }

 private:
  raster::Image* img_ = nullptr;
  const uint8_t* pix_ = nullptr;
  int width_ = 0, height_ = 0, stride_ = 0;
  raster::Context ctx_;
  double scale_ = 0;
  bool haveFaces_ = false;
  std::map<std::pair<double, bool>, std::unique_ptr<fontstore::Face>> faces_;
};

std::unique_ptr<fontstore::Face> newFace(bool bold, double pixelSize);
double textWidth(bool bold, std::string_view s, double size);
raster::Color mix(raster::Color a, raster::Color b, double t);
// The pen start in 1/64 pixel for text of width64 at logical x.
int64_t penStart(align a, double x, double scale, int64_t width64);

// The code points of utf8, decoded as faces decode the text they draw.
std::u32string runes(std::string_view utf8);
// Unicode White_Space: pasted and formatted text may carry no-break or typographic spaces.
inline bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a) ||
         c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}
std::string utf8(std::u32string_view s);

struct panelState {
  Layout layout;
  std::shared_ptr<editorkit::Params> params;
  std::vector<std::unique_ptr<widget>> widgets;
  Window* window = nullptr;
  editorkit::ParamDrag drag;
  panelkit::canvas canvas;
  std::function<std::chrono::steady_clock::time_point()> now;
  intptr_t attachment = 0;
  widget* focus = nullptr;
  widget* held = nullptr;
  double raw = 0;
  double lastX = 0, lastY = 0;
  panelkit::click click;
  std::optional<panelkit::entry> entry;
  std::vector<look> painted;

  // False once the window is gone or the attachment changed since gen was taken.
  bool attached(intptr_t gen) const { return window != nullptr && attachment == gen; }
  void invalidate() {
    if (window) window->Invalidate();
  }

  void attach(Window* win);
  void detach();

  double value(widget* w);
  void set(widget* w, double v);
  bool hold(widget* w);
  void change(double v);
  void release();
  std::pair<widget*, part> at(double x, double y);

  bool event(const native::Event& ev);
  bool press(const native::Event& ev);
  bool doubled(widget* w, part pt, const native::Event& ev);
  bool move(const native::Event& ev);
  bool wheel(const native::Event& ev);
  bool key(const native::Event& ev);
  bool typed(const native::Event& ev);
  bool clipboardKey(char32_t letter);
  bool keyEquivalent(const native::Event& ev);
  void nextFocus(bool backwards);
  void open(widget* w);
  // Closes an open entry without applying it, and gives the keyboard back.
  void closeEntry();
  void apply();

  look lookOf(widget* w);
  std::vector<look> looks();
  // Whether the panel looks different from its last paint; asked every tick, so it builds no
  // list of looks.
  bool changed();
  std::vector<State> states();
  void tick();
  void paint(raster::Image& img, double scale);
  void drawEntry(const panelkit::entry& e, rect f);
};

// The host's key as the native window would have delivered it.
native::Event hostEvent(plugin::EditorKey key);
inline constexpr uint32_t noRawKey = 65535;
native::Key hostKey(plugin::EditorKeyCode code);
uint32_t rawLetter(char32_t c);

// The adapter between the editor kit and a panel.
class editor final : public editorkit::Content,
                     public editorkit::Attacher,
                     public editorkit::Ticker,
                     public editorkit::HostKeys,
                     public Window {
 public:
  explicit editor(std::unique_ptr<Panel> p) : panel(std::move(p)) {}

  plugin::EditorSize LogicalSize() override;
  void Paint(editorkit::Frame& frame) override;
  bool Event(editorkit::Kit& k, const native::Event& ev) override;
  void Attached(editorkit::Kit& k) override;
  void Detached(editorkit::Kit& k) override;
  void Tick(editorkit::Kit& k) override;
  bool HostKey(editorkit::Kit& k, plugin::EditorKey key, bool down) override;

  bool Capture() override;
  void ReleaseCapture() override;
  void Focus() override;
  void HoldFocus() override;
  void ReturnFocus() override;
  void Invalidate() override;
  void SetClipboardText(std::string_view text) override;
  void RequestClipboardText() override;

  // The kit-free halves of Event and HostKey.
  bool event(const native::Event& ev);
  bool hostKey(plugin::EditorKey key, bool down);

  std::unique_ptr<Panel> panel;
  editorkit::Kit* kit = nullptr;
  bool nativeKeys = false;
};

// The editor kit options a panel's view runs with.
editorkit::Options viewOptions(const Layout& layout);

// One line or more on standard error, each prefixed with the date and time.
void logText(std::string_view s);

}  // namespace nuvrel::panelkit
