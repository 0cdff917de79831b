#include <algorithm>
#include <cmath>

#include "ui/panelkit/panel_internal.h"

namespace nuvrel::panelkit {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

char32_t lowerASCII(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The first line of pasted text, without the white space around it.
std::u32string firstLine(std::u32string_view s) {
  auto trim = [](std::u32string_view t) {
    while (!t.empty() && isSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && isSpace(t.back())) t.remove_suffix(1);
    return t;
  };
  s = trim(s);
  size_t br = s.find_first_of(U"\r\n");
  if (br != std::u32string_view::npos) s = s.substr(0, br);
  return std::u32string(trim(s));
}

}  // namespace

void entry::insert(std::u32string_view s) {
  std::u32string clean;
  for (char32_t c : s)
    if (!isControl(c)) clean.push_back(c);
  intptr_t from = std::min(anchor, caret), to = std::max(anchor, caret);
  intptr_t length = intptr_t(text.size());
  intptr_t room = std::max<intptr_t>(0, entryLimit - (length - (to - from)));
  intptr_t n = std::min(room, intptr_t(clean.size()));
  text.replace(size_t(from), size_t(to - from), clean.substr(0, size_t(n)));
  caret = anchor = from + n;
}

void entry::erase(intptr_t d) {
  if (anchor == caret) caret = std::clamp<intptr_t>(caret + d, 0, intptr_t(text.size()));
  insert({});
}

double entry::offset(intptr_t i, rect f) const {
  std::string whole = utf8(text);
  std::string head = utf8(std::u32string_view(text).substr(0, size_t(i)));
  return f.x + f.w / 2 - textWidth(true, whole, textSize) / 2 + textWidth(true, head, textSize);
}

void entry::place(double x, rect f) {
  intptr_t best = 0;
  double bestDist = 0;
  for (intptr_t i = 0; i <= intptr_t(text.size()); i++) {
    double d = std::abs(offset(i, f) - x);
    if (i == 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  caret = anchor = best;
}

bool panelState::event(const native::Event& ev) {
  if (!window) return false;
  if (layout.Input && (!held || ev.Kind == native::EventKeyUp || ev.Kind == native::EventFocusOut)) {
    intptr_t gen = attachment;
    if (layout.Input->Event(*window, ev)) {
      if (ev.Kind == native::EventPointerDown && attached(gen)) {
        focus = nullptr;
        invalidate();
      }
      return true;
    }
    if (!attached(gen)) return false;
  }
  switch (ev.Kind) {
    case native::EventPointerDown:
      return ev.Button == native::ButtonLeft && press(ev);
    case native::EventPointerUp:
      if (ev.Button == native::ButtonLeft && held) {
        release();
        return true;
      }
      return false;
    case native::EventPointerMove:
      return move(ev);
    case native::EventWheel:
      return wheel(ev);
    case native::EventKeyDown:
      return key(ev);
    case native::EventFocusOut: {
      release();
      focus = nullptr;
      intptr_t gen = attachment;
      apply();
      if (attached(gen)) invalidate();
      return false;
    }
    case native::EventCaptureLost:
      release();
      return false;
    case native::EventClipboard:
      if (entry && ev.Ok) {
        entry->insert(firstLine(runes(ev.Text)));
        invalidate();
        return true;
      }
      return false;
    case native::EventKeyEquivalent:
      return keyEquivalent(ev);
    default:
      return false;
  }
}

bool panelState::press(const native::Event& ev) {
  if (held) return true;
  auto [w, pt] = at(ev.X, ev.Y);
  bool dbl = doubled(w, pt, ev);
  if (entry) {
    if (w == entry->w && pt == partValue) {
      if (!dbl) {
        entry->place(ev.X, *w->field());
      } else {
        entry->anchor = 0;
        entry->caret = intptr_t(entry->text.size());
      }
      invalidate();
      return true;
    }
    intptr_t gen = attachment;
    apply();
    if (!attached(gen)) return true;
  }
  focus = w;
  invalidate();
  if (!w) return layout.BackgroundPress ? layout.BackgroundPress(ev.X, ev.Y) : false;
  intptr_t gen = attachment;
  window->Focus();
  if (!attached(gen)) return true;
  if (dbl && pt == w->resetsAt()) {
    set(w, w->data().reset());
    return true;
  }
  w->press(*this, pt, ev.X, ev.Y);
  return true;
}

bool panelState::doubled(widget* w, part pt, const native::Event& ev) {
  auto t = now();
  bool near = click.w == w && click.pt == pt && std::abs(ev.X - click.x) <= doubleReach &&
              std::abs(ev.Y - click.y) <= doubleReach;
  if (w && (ev.Clicks >= 2 || (near && t - click.time <= doubleClick))) {
    click.w = nullptr;
    return true;
  }
  click = {w, pt, ev.X, ev.Y, t};
  return false;
}

bool panelState::move(const native::Event& ev) {
  if (!held) return false;
  if (ev.X == lastX && ev.Y == lastY) return true;
  double fine = (ev.Mods & native::ModShift) ? fineDrag : 1;
  double along = (lastY - ev.Y) / fine;
  lastX = ev.X;
  lastY = ev.Y;
  auto* d = dynamic_cast<dial*>(held);
  if (d && along != 0) {
    double old = d->b.snap(d->at(raw));
    raw = std::clamp(raw + along / dragRange, 0.0, 1.0);
    double now = d->b.snap(d->at(raw));
    click.w = nullptr;
    if (now != old) change(now);
  }
  return true;
}

bool panelState::wheel(const native::Event& ev) {
  auto [w, pt] = at(ev.X, ev.Y);
  if (!w) return false;
  bool shift = ev.Mods & native::ModShift;
  double notches = ev.WheelY;
  if (notches == 0 && shift) notches = -ev.WheelX;
  // Host wheel distances arrive unchecked; one that is not finite would spoil the remainder.
  if (held || entry || notches == 0 || !std::isfinite(notches)) return true;
  base& b = w->data();
  if (b.steps > 0) {
    b.wheel += notches;
    double whole = std::trunc(b.wheel);
    b.wheel -= whole;
    notches = whole;
  } else if (shift) {
    notches /= 10;
  }
  if (notches == 0) return true;
  return w->turn(*this, notches);
}

bool panelState::key(const native::Event& ev) {
  if (held) return false;
  bool tab = ev.Key == native::KeyTab || ev.Key == native::KeyBackTab;
  if (entry && !tab) return typed(ev);
  if (ev.Mods & (native::ModControl | native::ModAlt | native::ModMeta)) return false;
  bool shift = ev.Mods & native::ModShift;
  if (tab) {
    intptr_t gen = attachment;
    apply();
    if (attached(gen)) nextFocus(ev.Key == native::KeyBackTab || shift);
    return true;
  }
  widget* w = focus;
  if (!w || !w->data().enabled()) return false;
  intptr_t steps = w->data().steps;
  double fine = shift && steps == 0 ? 10 : 1;
  double page = steps > 0 ? double(std::max<intptr_t>(1, steps / 10)) : 10;
  switch (ev.Key) {
    case native::KeyUp:
    case native::KeyRight:
      return w->turn(*this, 1 / fine);
    case native::KeyDown:
    case native::KeyLeft:
      return w->turn(*this, -1 / fine);
    case native::KeyPageUp:
      return w->turn(*this, page);
    case native::KeyPageDown:
      return w->turn(*this, -page);
    case native::KeyHome:
      set(w, 0);
      return true;
    case native::KeyEnd:
      set(w, 1);
      return true;
    case native::KeyEnter:
      w->enter(*this);
      return true;
    default:
      return false;
  }
}

bool panelState::typed(const native::Event& ev) {
  bool shift = ev.Mods & native::ModShift;
  intptr_t length = intptr_t(entry->text.size());
  auto moveCaret = [&](intptr_t to) {
    entry->caret = std::clamp<intptr_t>(to, 0, length);
    if (!shift) entry->anchor = entry->caret;
  };
  switch (ev.Key) {
    case native::KeyLeft:
      moveCaret(entry->caret - 1);
      break;
    case native::KeyRight:
      moveCaret(entry->caret + 1);
      break;
    case native::KeyHome:
      moveCaret(0);
      break;
    case native::KeyEnd:
      moveCaret(length);
      break;
    case native::KeyEnter:
      apply();
      return true;
    case native::KeyEscape:
      closeEntry();
      break;
    case native::KeyBackspace:
      entry->erase(-1);
      break;
    case native::KeyDelete:
      entry->erase(1);
      break;
    default: {
      char32_t letter = 0;
      if ((ev.Mods & native::ModControl) && !(ev.Mods & native::ModAlt) && ev.Key == native::KeyNone) {
        if (ev.RawKey >= 'a' && ev.RawKey <= 'z') letter = char32_t(ev.RawKey);
        if (ev.RawKey >= 'A' && ev.RawKey <= 'Z') letter = char32_t(ev.RawKey - 'A' + 'a');
      }
      if (letter && clipboardKey(letter)) return true;
      bool control = ev.Mods & native::ModControl;
      if (ev.Rune != 0 && !(ev.Mods & native::ModMeta) && (!control || (ev.Mods & native::ModAlt))) {
        char32_t r = char32_t(ev.Rune);
        entry->insert(std::u32string_view(&r, 1));
      }
      break;
    }
  }
  invalidate();
  return true;
}

bool panelState::clipboardKey(char32_t letter) {
  if (letter != 'a' && letter != 'c' && letter != 'x' && letter != 'v') return false;
  intptr_t gen = attachment;
  if (entry) {
    intptr_t from = std::min(entry->anchor, entry->caret), to = std::max(entry->anchor, entry->caret);
    std::string selection = utf8(std::u32string_view(entry->text).substr(size_t(from), size_t(to - from)));
    switch (letter) {
      case 'a':
        entry->anchor = 0;
        entry->caret = intptr_t(entry->text.size());
        break;
      case 'c':
        if (!selection.empty() && window) window->SetClipboardText(selection);
        break;
      case 'x':
        if (!selection.empty() && window) {
          window->SetClipboardText(selection);
          if (attached(gen) && entry) entry->insert({});
        }
        break;
      case 'v':
        if (window) window->RequestClipboardText();
        break;
    }
  }
  if (attached(gen)) invalidate();
  return true;
}

bool panelState::keyEquivalent(const native::Event& ev) {
  if (!entry || held) return false;
  if ((ev.Mods & ~native::ModCapsLock) != native::ModMeta) return false;
  return clipboardKey(lowerASCII(char32_t(ev.Rune)));
}

void panelState::nextFocus(bool backwards) {
  intptr_t n = intptr_t(widgets.size());
  if (n == 0) return;
  intptr_t start = backwards ? n : -1;
  for (intptr_t i = 0; i < n; i++)
    if (widgets[size_t(i)].get() == focus) start = i;
  for (intptr_t k = 1; k <= n; k++) {
    intptr_t i = ((start + (backwards ? -k : k)) % n + n) % n;
    if (widgets[size_t(i)]->data().enabled()) {
      focus = widgets[size_t(i)].get();
      invalidate();
      return;
    }
  }
}

void panelState::open(widget* w) {
  if (!w->field()) return;
  std::string text = w->data().editable(value(w));
  panelkit::entry e;
  e.w = w;
  e.text = runes(text);
  e.before = text;
  e.anchor = 0;
  e.caret = intptr_t(e.text.size());
  entry = std::move(e);
  if (window) window->HoldFocus();
  invalidate();
}

void panelState::closeEntry() {
  if (!entry) return;
  entry.reset();
  if (window) window->ReturnFocus();
}

void panelState::apply() {
  if (!entry) return;
  panelkit::entry e = std::move(*entry);
  closeEntry();
  invalidate();
  std::string text = utf8(e.text);
  if (text == e.before) return;
  if (auto v = e.w->data().parse(text, value(e.w))) set(e.w, *v);
}

}  // namespace nuvrel::panelkit
