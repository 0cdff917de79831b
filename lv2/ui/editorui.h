#pragma once
// One open UI: the class's editor attached to the host's window, the editor context bound to the
// host's features, the timers the editor started, and the processor that holds the ports' values.
#include <lv2/ui/ui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/errors/errors.h"
#include "framework/plugin/editor.h"
#include "framework/runtime/instance.h"
#include "lv2/ui/features.h"
#include "lv2/ui/descriptors.h"

namespace nuvrel::lv2ui {

extern const errors::Error ErrNoEditor;         // "lv2ui: the plug-in has no editor"
extern const errors::Error ErrNoParent;         // "lv2ui: the host gave no parent window"
extern const errors::Error ErrHostRefusedSize;  // "lv2ui: the host refused the size"

class EditorUI {
 public:
  // Creates the editor and attaches it to the host's parent window at the host's scale factor.
  static errors::Result<std::unique_ptr<EditorUI>> Open(const Class& c, LV2UI_Write_Function write,
                                                        LV2UI_Controller controller, const HostFeatures& host);
  ~EditorUI();
  EditorUI(const EditorUI&) = delete;
  EditorUI& operator=(const EditorUI&) = delete;

  // [UI thread] The editor's own X11 window.
  uint64_t Widget() const { return widget; }
  // [UI thread] A control port's value (format 0, one float) takes the road the plug-in's does;
  // anything else is ignored.
  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
  // [UI thread] One tick of every timer the editor started. 1 once the editor has closed itself
  // (its window or its X server is gone), else 0.
  int Idle();
  // [UI thread] The host gives the editor a size; 0 when the editor takes it.
  int Resize(int width, int height);

 private:
  EditorUI(const Class& c, LV2UI_Write_Function write, LV2UI_Controller controller, const HostFeatures& host,
           std::unique_ptr<runtime::Instance> mirror);
  void bindContext();
  param::Parameter* control(uint32_t id) const;
  uint32_t port(uint32_t id) const { return cls.FirstControlPort + id; }
  errors::Error requestResize(plugin::EditorSize size);
  errors::Result<plugin::TimerStop> startTimer(std::chrono::nanoseconds interval, std::function<void()> tick);

  struct timer {
    std::function<void()> tick;
    bool running = true;
  };

  const Class& cls;
  LV2UI_Write_Function write;
  LV2UI_Controller controller;
  HostFeatures host;
  // The ports' values as the plug-in takes them; the editor's processor too without instance access.
  std::unique_ptr<runtime::Instance> mirror;
  std::vector<std::shared_ptr<timer>> timers;
  plugin::EditorContext ctx;
  std::unique_ptr<plugin::EditorView> view;  // goes first: it stops its timers and uses ctx
  uint64_t widget = 0;
  bool closed = false;
};

}  // namespace nuvrel::lv2ui
