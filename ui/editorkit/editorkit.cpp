#include "ui/editorkit/editorkit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace nuvrel::editorkit {

const errors::Error ErrInvalidAttachment = errors::New("editorkit: invalid attachment");
const errors::Error ErrRemovedDuringAttachment = errors::New("editorkit: view removed during attachment");
const errors::Error ErrParentDestroyed = errors::New("editorkit: parent destroyed during attachment");
const errors::Error ErrRemovedDuringTimer = errors::New("editorkit: view removed during timer registration");
const errors::Error ErrInvalidSize = errors::New("editorkit: invalid size");
const errors::Error ErrFixedSize = errors::New("editorkit: the editor has a fixed size");
const errors::Error ErrScaleRange = errors::New("editorkit: scale out of range");
const errors::Error ErrScalingUnsupported = errors::New("editorkit: content scaling not supported");
const errors::Error ErrUnknownParameter = errors::New("editorkit: unknown parameter");

namespace {

// Out-of-range conversions to int32 are undefined, and hosts and servers send odd values.
int32_t toInt32(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = double(std::numeric_limits<int32_t>::min());
  constexpr double hi = double(std::numeric_limits<int32_t>::max());
  return int32_t(std::clamp(v, lo, hi));
}

native::Size nativeSize(EditorSize s) { return {s.Width, s.Height}; }

}  // namespace

EditorSize scaledSize(EditorSize logical, double factor) {
  return {toInt32(std::round(double(logical.Width) * factor)),
          toInt32(std::round(double(logical.Height) * factor))};
}

double toLogical(double pixel, int32_t logical, int32_t window) {
  if (window <= 0) return pixel;
  return double(logical) * pixel / double(window);
}

errors::Error ParamDrag::Begin(uint32_t newID, double x, double y) {
  if (active) End();
  if (!Params) return ErrUnknownParameter;
  const auto [v, ok] = Params->Normalized(newID);
  if (!ok) return ErrUnknownParameter;
  id = newID;
  active = true;
  value = v;
  last = Horizontal ? x : -y;
  if (errors::Error err = Params->BeginEdit(newID)) {
    active = false;
    return err;
  }
  return {};
}

void ParamDrag::Set(double normalized) {
  if (!active || std::isnan(normalized)) return;
  value = std::clamp(normalized, 0.0, 1.0);
  (void)Params->PerformEdit(id, value);
}

void ParamDrag::End() {
  if (!active) return;
  active = false;
  (void)Params->EndEdit(id);
}

class view : public plugin::EditorView,
             public plugin::EditorInput,
             public plugin::ScalableEditor,
             public plugin::EmbeddedEditor {
 public:
  view(const plugin::EditorContext& ctx, std::shared_ptr<Content> content, Options opts)
      : ctx(ctx),
        content(std::move(content)),
        opts(std::move(opts)),
        ticker(dynamic_cast<Ticker*>(this->content.get())),
        kit(this) {
    if (this->opts.Tick <= std::chrono::nanoseconds(0)) this->opts.Tick = defaultTick;
    if (this->opts.MinScale <= 0) this->opts.MinScale = defaultMinScale;
    if (this->opts.MaxScale <= 0) this->opts.MaxScale = defaultMaxScale;
    size = this->content->LogicalSize();
    target = size;
  }
  // A view destroyed while attached must not leave its timer ticking into freed memory.
  ~view() override { Remove(); }

  EditorSize InitialSize() override { return target; }

  errors::Error Attach(uint64_t parent) override {
    if (parent == 0 || win) return ErrInvalidAttachment;
    const uint64_t g = ++gen;
    native::Options nopts;
    nopts.Size = nativeSize(size);
    nopts.Title = opts.Title;
    nopts.Input = opts.Input;
    nopts.Handler = [this](native::Window& w, native::Event ev) { return handle(w, std::move(ev)); };
    auto opened = native::Open(native::PlatformX11EmbedWindowID, uintptr_t(parent), std::move(nopts));
    if (!opened) return opened.error();
    win = std::shared_ptr<native::Window>(std::move(*opened));
    if (errors::Error err = startTimer(g)) return err;
    if (target != size) {
      const EditorSize wanted = target;
      if (ctx.RequestResize(target) && gen == g && target == wanted) target = size;
    }
    if (gen != g) return ErrRemovedDuringAttachment;
    if (!win->Alive()) {
      Remove();
      return ErrParentDestroyed;
    }
    if (auto* a = dynamic_cast<Attacher*>(content.get())) {
      a->Attached(kit);
      if (gen != g) return ErrRemovedDuringAttachment;
    }
    dirty = true;
    flush();
    return {};
  }

  void Remove() override {
    if (!win) return;
    ++gen;
    // Kept alive to the end of this call: the removal may come from inside its own pump.
    std::shared_ptr<native::Window> old = std::move(win);
    plugin::TimerStop oldStop = std::move(stop);
    stop = nullptr;
    frame = Frame{};
    if (oldStop) oldStop();
    if (!old->closed()) old->Close();
    endTracked();
    if (auto* a = dynamic_cast<Attacher*>(content.get())) a->Detached(kit);
  }

  errors::Error Resize(EditorSize s) override {
    if (s.Width <= 0 || s.Height <= 0) return ErrInvalidSize;
    if (!opts.Constrain && s != target) return ErrFixedSize;
    if (win) {
      if (errors::Error err = win->Resize(nativeSize(s))) return err;
    }
    size = s;
    if (opts.Constrain) target = s;
    dirty = true;
    flush();
    return {};
  }

  errors::Error SetScaleFactor(float f) override {
    const double factor = f;
    if (!opts.Scalable) return factor == 1 ? errors::Error{} : ErrScalingUnsupported;
    if (std::isnan(factor) || factor < opts.MinScale || factor > opts.MaxScale) return ErrScaleRange;
    const uint64_t g = gen;
    const EditorSize oldTarget = target;
    const double oldScale = scale;
    target = scaledSize(content->LogicalSize(), factor);
    scale = factor;
    if (win && target != size) {
      const EditorSize wanted = target;
      if (errors::Error err = ctx.RequestResize(target)) {
        if (gen == g && target == wanted && scale == factor) {
          target = oldTarget;
          scale = oldScale;
        }
        return err;
      }
    }
    return {};
  }

  uint64_t WindowID() override { return win ? win->ID() : 0; }

  void OnFocus(bool focused) override {
    if (!win) return;
    std::shared_ptr<native::Window> w = win;
    native::Event ev;
    ev.Kind = focused ? native::EventFocusIn : native::EventFocusOut;
    handle(*w, std::move(ev));
  }

  bool OnKey(EditorKey key, bool down) override {
    auto* hk = dynamic_cast<HostKeys*>(content.get());
    if (!hk || !win) return false;
    const bool used = hk->HostKey(kit, key, down);
    flush();
    return used;
  }

  bool OnWheel(float distance) override {
    // Only a misbehaving host sends these; a content that sums wheel steps would keep one for good.
    if (!win || !std::isfinite(distance)) return false;
    std::shared_ptr<native::Window> w = win;
    native::Event ev;
    ev.Kind = native::EventWheel;
    ev.WheelY = distance;
    ev.X = pointerX;
    ev.Y = pointerY;
    return handle(*w, std::move(ev));
  }

  void tick() {
    if (!win) return;
    const uint64_t g = gen;
    std::shared_ptr<native::Window> w = win;
    // A destroyed window, and a server that went away, arrive as EventDestroyed from the pump.
    w->Pump(pumpBatch);
    if (gen != g) return;
    if (ticker) {
      ticker->Tick(kit);
      if (gen != g) return;
    }
    flush();
  }

  void invalidate() { dirty = true; }
  native::Window* window() const { return win.get(); }
  void track(ParamDrag* drag) {
    if (drag && std::find(tracked.begin(), tracked.end(), drag) == tracked.end()) tracked.push_back(drag);
  }

 protected:
  const plugin::EditorContext& ctx;
  std::shared_ptr<Content> content;
  Options opts;
  Ticker* ticker;  // the content's, asked once: the tick runs 60 times a second

 private:
  errors::Error startTimer(uint64_t g) {
    auto started = ctx.StartTimer(opts.Tick, [this] { tick(); });
    if (gen == g) {
      if (!started) {
        errors::Error err = started.error();
        Remove();
        return err;
      }
      stop = std::move(*started);
      return {};
    }
    if (started && *started) (*started)();
    return ErrRemovedDuringTimer;
  }

  bool handle(native::Window& w, native::Event ev) {
    if (!win || &w != win.get()) return false;
    if (ev.Kind >= native::EventPointerDown && ev.Kind <= native::EventWheel) {
      pointerX = toInt32(ev.X);
      pointerY = toInt32(ev.Y);
    }
    if (size.Width > 0 && size.Height > 0) {
      const EditorSize logical = content->LogicalSize();
      ev.X = toLogical(ev.X, logical.Width, size.Width);
      ev.Y = toLogical(ev.Y, logical.Height, size.Height);
    }
    const uint64_t g = gen;
    if (ev.Kind == native::EventFocusOut || ev.Kind == native::EventCaptureLost) endTracked();
    if (ev.Kind == native::EventDestroyed) {
      content->Event(kit, ev);
      if (gen == g) Remove();
      return true;
    }
    if (ev.Kind == native::EventBackingChanged) dirty = true;
    const bool used = content->Event(kit, ev);
    if (gen == g) flush();
    return used;
  }

  void flush() {
    // A window nobody can see is not painted; it stays dirty, so the first flush once it is
    // shown again paints it.
    if (!dirty || !win || !win->Visible()) return;
    dirty = false;
    const native::Size px = opts.BackingResolution ? win->BackingSize() : win->Size();
    if (px.Width <= 0 || px.Height <= 0) return;
    if (frame.RGBA.Width != px.Width || frame.RGBA.Height != px.Height) {
      frame.RGBA = raster::NewImage(px.Width, px.Height);
    }
    frame.Logical = content->LogicalSize();
    frame.ScaleX = double(px.Width) / double(frame.Logical.Width);
    frame.ScaleY = double(px.Height) / double(frame.Logical.Height);
    const uint64_t g = gen;
    content->Paint(frame);
    if (gen != g) return;
    if (!win || win->closed()) return;
    const raster::Image& img = frame.RGBA;
    native::Image out;
    out.Pix = std::span<const uint8_t>(img.Pix.data(), img.Pix.size());
    out.Stride = img.Stride;
    out.Bounds = native::Rect{0, 0, img.Width, img.Height};
    (void)win->Present(out);
  }

  void endTracked() {
    // A gesture's end edit may reach content that tracks or removes gestures.
    const std::vector<ParamDrag*> drags = tracked;
    for (ParamDrag* d : drags) {
      if (!d->Active()) continue;
      d->End();
      kit.ReleaseCapture();
    }
  }

  friend class Kit;
  Kit kit;
  std::shared_ptr<native::Window> win;
  plugin::TimerStop stop;
  uint64_t gen = 0;
  bool dirty = false;
  double scale = 1;
  EditorSize size;
  EditorSize target;
  Frame frame;
  std::vector<ParamDrag*> tracked;
  int32_t pointerX = 0;
  int32_t pointerY = 0;
};

class resizableView final : public view, public plugin::ResizableEditor {
 public:
  using view::view;
  EditorSize ConstrainSize(EditorSize s) override {
    EditorSize r = opts.Constrain(s);
    return {std::max<int32_t>(r.Width, 1), std::max<int32_t>(r.Height, 1)};
  }
};

void Kit::Invalidate() { v_->invalidate(); }

bool Kit::Capture() {
  native::Window* w = v_->window();
  return w && !w->closed() && w->Capture();
}

void Kit::ReleaseCapture() {
  native::Window* w = v_->window();
  if (w && !w->closed()) w->ReleaseCapture();
}

native::Window* Kit::Window() const { return v_->window(); }

void Kit::Track(ParamDrag* drag) { v_->track(drag); }

std::unique_ptr<plugin::EditorView> New(const plugin::EditorContext& ctx, std::shared_ptr<Content> content,
                                        Options options) {
  if (options.Constrain) return std::make_unique<resizableView>(ctx, std::move(content), std::move(options));
  return std::make_unique<view>(ctx, std::move(content), std::move(options));
}

}  // namespace nuvrel::editorkit
