#include <algorithm>
#include <cstdio>
#include <ctime>

#include "ui/native/window.h"
#include "ui/panelkit/panel_internal.h"

namespace nuvrel::panelkit {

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

native::Key hostKey(plugin::EditorKeyCode code) {
  using C = plugin::EditorKeyCode;
  switch (code) {
    case C::Backspace: return native::KeyBackspace;
    case C::Tab: return native::KeyTab;
    case C::Enter: return native::KeyEnter;
    case C::Escape: return native::KeyEscape;
    case C::Space: return native::KeySpace;
    case C::End: return native::KeyEnd;
    case C::Home: return native::KeyHome;
    case C::Left: return native::KeyLeft;
    case C::Up: return native::KeyUp;
    case C::Right: return native::KeyRight;
    case C::Down: return native::KeyDown;
    case C::PageUp: return native::KeyPageUp;
    case C::PageDown: return native::KeyPageDown;
    case C::Delete: return native::KeyDelete;
    case C::None: break;
  }
  return native::KeyNone;
}

uint32_t rawLetter(char32_t c) {
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c >= 1 && c <= 26) c = c - 1 + 'a';
  return c >= 'a' && c <= 'z' ? uint32_t(c) : noRawKey;
}

native::Event hostEvent(plugin::EditorKey key) {
  native::Event ev;
  ev.Kind = native::EventKeyDown;
  ev.Key = hostKey(key.Code);
  ev.RawKey = noRawKey;
  if (key.Modifiers & plugin::EditorShift) ev.Mods |= native::ModShift;
  if (key.Modifiers & plugin::EditorAlt) ev.Mods |= native::ModAlt;
  if (key.Modifiers & (plugin::EditorCommand | plugin::EditorControl)) ev.Mods |= native::ModControl;
  const char32_t c = key.Character;
  if (key.Code == plugin::EditorKeyCode::Space) {
    ev.Rune = ' ';
  } else if (c >= 32 && (ev.Mods & ~native::ModShift) == 0) {
    ev.Rune = int32_t(c);
  } else if (c != 0 && (key.Modifiers & plugin::EditorCommand)) {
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
  native::Event ev = hostEvent(key);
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
  return NewEditor(ctx, std::make_shared<editorkit::HostParams>(ctx), source, std::move(layout));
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
