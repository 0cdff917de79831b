#include "lv2/ui/editorui.h"

#include <algorithm>
#include <cstring>

#include "lv2/wrapper/classes.h"

namespace nuvrel::lv2ui {

const errors::Error ErrNoEditor = errors::New("lv2ui: the plug-in has no editor");
const errors::Error ErrNoParent = errors::New("lv2ui: the host gave no parent window");
const errors::Error ErrHostRefusedSize = errors::New("lv2ui: the host refused the size");

errors::Result<std::unique_ptr<EditorUI>> EditorUI::Open(const Class& c, LV2UI_Write_Function write,
                                                         LV2UI_Controller controller, const HostFeatures& host) {
  auto* editors = dynamic_cast<plugin::EditorPlugin*>(c.Plugin.get());
  if (!editors) return errors::Fail(ErrNoEditor);
  if (host.Parent == 0) return errors::Fail(ErrNoParent);
  auto mirror = runtime::Instance::New(c.Plugin->CreateProcessor());
  if (!mirror) return errors::Fail(errors::Wrap("lv2ui: the plug-in's processor", mirror.error()));
  std::unique_ptr<EditorUI> ui(new EditorUI(c, write, controller, host, std::move(*mirror)));
  // The instance's values until the host sends its own.
  if (host.Instance) {
    for (uint32_t id = 0; id < c.Controls; id++) {
      const auto [v, ok] = host.Instance->Parameters().GetNormalized(id);
      if (ok) (void)ui->mirror->SetParameter(id, v);
    }
  }
  ui->bindContext();
  plugin::Processor& edited = host.Instance ? host.Instance->Processor() : ui->mirror->Processor();
  ui->view = editors->CreateEditor(edited, ui->ctx);
  if (!ui->view) return errors::Fail(ErrNoEditor);
  // A scale the editor does not take leaves it at its design size.
  if (auto* scalable = dynamic_cast<plugin::ScalableEditor*>(ui->view.get()); scalable && host.ScaleFactor != 1)
    (void)scalable->SetScaleFactor(host.ScaleFactor);
  if (errors::Error err = ui->view->Attach(host.Parent)) return errors::Fail(err);
  auto* embedded = dynamic_cast<plugin::EmbeddedEditor*>(ui->view.get());
  ui->widget = embedded ? embedded->WindowID() : 0;
  if (ui->widget == 0) return errors::Fail(errors::New("lv2ui: the editor has no window of its own"));
  // The host learns the size at once, scaled or not.
  const plugin::EditorSize size = ui->view->InitialSize();
  if (host.Resize) (void)host.Resize->ui_resize(host.Resize->handle, size.Width, size.Height);
  return ui;
}

EditorUI::EditorUI(const Class& c, LV2UI_Write_Function write, LV2UI_Controller controller,
                   const HostFeatures& host, std::unique_ptr<runtime::Instance> mirror)
    : cls(c), write(write), controller(controller), host(host), mirror(std::move(mirror)) {}

EditorUI::~EditorUI() {
  if (view) view->Remove();
  view.reset();
}

param::Parameter* EditorUI::control(uint32_t id) const {
  return id < cls.Controls ? mirror->Parameters().Get(id) : nullptr;
}

void EditorUI::bindContext() {
  ctx.normalized = [this](uint32_t id) -> std::pair<double, bool> {
    param::Parameter* p = control(id);
    return p ? std::pair{p->GetNormalized(), true} : std::pair{0.0, false};
  };
  // A gesture is the host's to know, so that automation lets go of the port meanwhile.
  ctx.beginEdit = [this](uint32_t id) -> errors::Error {
    if (!control(id)) return errors::ErrInvalidArgument;
    if (host.Touch) host.Touch->touch(host.Touch->handle, port(id), true);
    return {};
  };
  ctx.endEdit = [this](uint32_t id) -> errors::Error {
    if (!control(id)) return errors::ErrInvalidArgument;
    if (host.Touch) host.Touch->touch(host.Touch->handle, port(id), false);
    return {};
  };
  // The port takes the plain value as a 32-bit float, which the plug-in normalizes again; the
  // mirror takes the same road at once, so the editor shows what the plug-in will hold.
  ctx.performEdit = [this](uint32_t id, double normalized) -> errors::Error {
    param::Parameter* p = control(id);
    if (!p) return errors::ErrInvalidArgument;
    const float plain = float(p->Denormalize(std::clamp(normalized, 0.0, 1.0)));
    if (write) write(controller, port(id), sizeof plain, 0, &plain);
    const auto held = lv2::PortNormalized(*p, plain);
    return held ? mirror->SetParameter(id, *held) : errors::Error{};
  };
  ctx.resize = [this](plugin::EditorSize s) { return requestResize(s); };
  ctx.startTimer = [this](std::chrono::nanoseconds interval, std::function<void()> tick) {
    return startTimer(interval, std::move(tick));
  };
}

void EditorUI::PortEvent(uint32_t index, uint32_t bufferSize, uint32_t format, const void* buffer) {
  if (format != 0 || bufferSize != sizeof(float) || !buffer || index < cls.FirstControlPort) return;
  const uint32_t id = index - cls.FirstControlPort;
  param::Parameter* p = control(id);
  if (!p) return;
  float plain = 0;
  std::memcpy(&plain, buffer, sizeof plain);
  if (const auto normalized = lv2::PortNormalized(*p, plain)) (void)mirror->SetParameter(id, *normalized);
}

errors::Result<plugin::TimerStop> EditorUI::startTimer(std::chrono::nanoseconds interval, std::function<void()> tick) {
  if (!tick || interval <= std::chrono::nanoseconds::zero()) return errors::Fail(errors::ErrInvalidArgument);
  auto t = std::make_shared<timer>(timer{std::move(tick)});
  timers.push_back(t);
  // Only marks it: the list is pruned by the idle call, which may be running the timer's tick.
  return plugin::TimerStop([weak = std::weak_ptr<timer>(t)] {
    if (auto live = weak.lock()) live->running = false;
  });
}

int EditorUI::Idle() {
  if (closed) return 1;
  auto over = [](const std::shared_ptr<timer>& t) { return !t->running; };
  // The host's idle rate paces the editor: each call is one tick of every timer. A tick may
  // start and stop timers, or remove the editor.
  const std::vector<std::shared_ptr<timer>> due = timers;
  for (const auto& t : due) {
    if (t->running) t->tick();
  }
  std::erase_if(timers, over);
  // An attached editor always runs a timer; one without any has removed itself.
  if (timers.empty()) closed = true;
  return closed ? 1 : 0;
}

errors::Error EditorUI::requestResize(plugin::EditorSize s) {
  if (s.Width < 1 || s.Height < 1) return errors::ErrInvalidArgument;
  if (host.Resize && host.Resize->ui_resize(host.Resize->handle, s.Width, s.Height) != 0) return ErrHostRefusedSize;
  if (!view) return errors::ErrNotImplemented;
  return view->Resize(s);
}

int EditorUI::Resize(int width, int height) {
  if (!view || closed || width < 1 || height < 1) return 1;
  return view->Resize({width, height}) ? 1 : 0;
}

}  // namespace nuvrel::lv2ui
