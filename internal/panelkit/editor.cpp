#include <algorithm>
#include <cstdio>
#include <ctime>

#include "internal/panelkit/panel_internal.h"
#include "pkg/ui/native/window.h"

namespace nuvrel::panelkit {

namespace {

// VST3 key modifier bits.
constexpr int16_t vstShift = 1;
constexpr int16_t vstAlternate = 2;
constexpr int16_t vstCommand = 4;
constexpr int16_t vstControl = 8;

}  // namespace

void logText(std::string_view s) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  std::string out;
  size_t start = 0;
  while (true) {
    size_t nl = s.find('\n', start);
    std::string_view line = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    out += stamp;
    out += ' ';
    out += line;
    out += '\n';
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

native::Key hostKey(int16_t code) {
  switch (code) {
    case 1: return native::KeyBackspace;
    case 2: return native::KeyTab;
    case 4: return native::KeyEnter;
    case 6: return native::KeyEscape;
    case 7: return native::KeySpace;
    case 9: return native::KeyEnd;
    case 10: return native::KeyHome;
    case 11: return native::KeyLeft;
    case 12: return native::KeyUp;
    case 13: return native::KeyRight;
    case 14: return native::KeyDown;
    case 15: return native::KeyPageUp;
    case 16: return native::KeyPageDown;
    case 19: return native::KeyEnter;
    case 22: return native::KeyDelete;
    default: return native::KeyNone;
  }
}

char32_t hostCharacter(uint16_t character, int16_t code) {
  char32_t mapped = 0;
  if (code == 0) return character;
  if (code >= 24 && code <= 33) mapped = char32_t('0' + (code - 24));
  else if (code == 35) mapped = '+';
  else if (code == 37) mapped = '-';
  else if (code == 38) mapped = '.';
  else if (code >= 128 && code <= 137) mapped = char32_t('0' + (code - 128));
  else if (code >= 145 && code <= 170) mapped = char32_t('a' + (code - 145));
  else return 0;
  return character != 0 ? char32_t(character) : mapped;
}

uint32_t rawLetter(char32_t c) {
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 1 && c <= 26) c = c - 1 + 'a';
  return c >= 'a' && c <= 'z' ? uint32_t(c) : noRawKey;
}

native::Event hostEvent(uint16_t character, int16_t code, int16_t modifiers) {
  native::Event ev;
  ev.Kind = native::EventKeyDown;
  ev.Key = hostKey(code);
  ev.RawKey = noRawKey;
  if (modifiers & vstShift) ev.Mods |= native::ModShift;
  if (modifiers & vstAlternate) ev.Mods |= native::ModAlt;
  if (modifiers & (vstCommand | vstControl)) ev.Mods |= native::ModControl;
  char32_t c = hostCharacter(character, code);
  if (code == 7) {
    ev.Rune = ' ';
  } else if (c >= 32 && (ev.Mods & ~native::ModShift) == 0) {
    ev.Rune = int32_t(c);
  } else if (c != 0 && (modifiers & vstCommand)) {
    ev.RawKey = rawLetter(c);
  }
  return ev;
}

plugin::EditorSize editor::LogicalSize() {
  const Layout& l = panel->GetLayout();
  return {int32_t(l.Width), int32_t(l.Height)};
}

void editor::Paint(editorkit::Frame& frame) { panel->Paint(frame.RGBA, std::min(frame.ScaleX, frame.ScaleY)); }

bool editor::Event(editorkit::Kit&, const native::Event& ev) { return event(ev); }

bool editor::event(const native::Event& ev) {
  if (ev.Kind == native::EventKeyDown) nativeKeys = true;
  if (ev.Kind == native::EventFocusOut) nativeKeys = false;
  bool used = panel->Event(ev);
  if (ev.Kind == native::EventKeyEquivalent && used) nativeKeys = true;
  return used;
}

void editor::Attached(editorkit::Kit& k) {
  kit = &k;
  nativeKeys = false;
  k.Track(&panel->state().drag);
  panel->Attach(this);
}

void editor::Detached(editorkit::Kit&) { panel->Detach(); }

void editor::Tick(editorkit::Kit&) { panel->Tick(); }

bool editor::HostKey(editorkit::Kit&, plugin::EditorKey key, bool down) { return hostKey(key, down); }

bool editor::hostKey(plugin::EditorKey key, bool down) {
  if (nativeKeys) return false;
  if (!down && !panel->GetLayout().Input) return false;
  native::Event ev = hostEvent(key.Character, key.Code, key.Modifiers);
  if (!down) ev.Kind = native::EventKeyUp;
  return panel->Event(ev);
}

bool editor::Capture() { return kit && kit->Capture(); }

void editor::ReleaseCapture() {
  if (kit) kit->ReleaseCapture();
}

void editor::Focus() {
  if (!kit) return;
  if (native::Window* w = kit->Window(); w && !w->closed()) w->Focus();
}

void editor::HoldFocus() {
  if (!kit) return;
  if (native::Window* w = kit->Window(); w && !w->closed()) w->HoldFocus();
}

void editor::ReturnFocus() {
  if (!kit) return;
  if (native::Window* w = kit->Window(); w && !w->closed()) w->ReturnFocus();
  // The window's own keys stop with the focus; the host's count again.
  nativeKeys = false;
}

void editor::Invalidate() {
  if (kit) kit->Invalidate();
}

void editor::SetClipboardText(std::string_view text) {
  if (!kit) return;
  native::Window* w = kit->Window();
  if (!w) return;
  errors::Error err = w->closed() ? native::ErrClosed : w->SetClipboardText(text);
  if (err) logText("panelkit: copy: " + err.Text());
}

void editor::RequestClipboardText() {
  if (!kit) return;
  if (native::Window* w = kit->Window(); w && !w->closed()) w->RequestClipboardText();
}

editorkit::Options viewOptions(const Layout& layout) {
  editorkit::Options opts;
  opts.Title = layout.Title;
  opts.Input = native::InputKeyboard | native::InputKeyEquivalents;
  opts.Scalable = true;
  opts.BackingResolution = true;
  return opts;
}

std::unique_ptr<plugin::EditorView> NewView(plugin::EditorContext& ctx, std::unique_ptr<Panel> panel) {
  if (!panel) return nullptr;
  editorkit::Options opts = viewOptions(panel->GetLayout());
  return editorkit::New(ctx, std::make_shared<editor>(std::move(panel)), std::move(opts));
}

std::unique_ptr<plugin::EditorView> NewEditor(plugin::EditorContext& ctx, const Source& source, Layout layout) {
  return NewEditor(ctx, std::make_shared<editorkit::HostParams>(ctx.Parameters), source, std::move(layout));
}

std::unique_ptr<plugin::EditorView> NewEditor(plugin::EditorContext& ctx, std::shared_ptr<editorkit::Params> params,
                                              const Source& source, Layout layout) {
  auto panel = New(std::move(params), source, std::move(layout));
  if (!panel) {
    logText(panel.error().Text());
    return nullptr;
  }
  return NewView(ctx, std::move(*panel));
}

}  // namespace nuvrel::panelkit
