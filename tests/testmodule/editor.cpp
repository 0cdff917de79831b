// The "Editor" class of the test module: a processor with factory programs and a controller
// hook whose editor offers each optional capability only when the journal asks for it.
#include "tests/testmodule/editor.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/plugin/base.h"
#include "framework/plugin/editor.h"

namespace nuvrel::testmodule {

namespace {

using plugin::EditorContext;
using plugin::EditorSize;

EditorJournal journal{};

void callHook(editorHook h) {
  if (journal.hook) journal.hook(h, journal.hookContext);
}

void faultAt(editorFault f) {
  if (journal.faultIn == f) throw std::runtime_error("editor exploded");
}

editorCode codeOf(const errors::Error& err) {
  if (!err) return codeOK;
  if (err == errors::ErrNotImplemented) return codeNotImplemented;
  if (err == errors::ErrInvalidArgument) return codeInvalidArgument;
  return codeOther;
}

void answerWith(EditorAnswer& a, const errors::Error& err) {
  a.code = codeOf(err);
  if (err) {
    std::strncpy(a.error, err.Text().c_str(), sizeof(a.error) - 1);
    a.error[sizeof(a.error) - 1] = 0;
  }
}

class testEditor;
testEditor* current = nullptr;

// The processor side of an editor, which the editor uses to its end like a real one would.
struct editorOwner {
  int32_t liveEditors = 0;
  ~editorOwner() { journal.editorsOutlivingProcessor += liveEditors; }
};

class testEditor : public plugin::EditorView {
 public:
  testEditor(EditorContext& ctx, editorOwner& owner) : ctx(ctx), owner(owner) {
    journal.created++;
    owner.liveEditors++;
    current = this;
  }
  ~testEditor() override {
    journal.destroyed++;
    owner.liveEditors--;
    if (current == this) current = nullptr;
  }

  errors::Error Attach(uint64_t parent) override {
    journal.attaches++;
    journal.lastParent = parent;
    if (journal.attachTimerNs > 0) {
      EditorAnswer a{};
      startTimer(journal.attachTimerNs, a);
      journal.attachTimerResult = a.code;
    }
    callHook(hookAttach);
    faultAt(faultAttach);
    if (journal.failAttach) return errors::New("attach refused");
    return {};
  }
  EditorSize InitialSize() override { return {journal.initialWidth, journal.initialHeight}; }
  void Remove() override {
    journal.removes++;
    faultAt(faultRemove);
  }
  errors::Error Resize(EditorSize size) override {
    journal.resizes++;
    journal.lastWidth = size.Width;
    journal.lastHeight = size.Height;
    callHook(hookResize);
    if (journal.failResize) return errors::New("resize refused");
    return {};
  }

  void startTimer(int64_t intervalNs, EditorAnswer& a) {
    const int32_t index = int32_t(stops.size());
    if (index >= maxEditorTimers) {
      a.code = codeOther;
      return;
    }
    auto stop = ctx.StartTimer(std::chrono::nanoseconds(intervalNs), [this, index] {
      journal.ticks[index]++;
      faultAt(faultTick);
      callHook(hookTick);
      // Touches the editor after the hook, which may have released the view.
      ticksSeen++;
      journal.ticksFinished++;
    });
    if (!stop) {
      answerWith(a, stop.error());
      return;
    }
    stops.push_back(std::move(*stop));
    a.code = codeOK;
    a.timer = index;
  }

  void run(const EditorCommand& c, EditorAnswer& a) {
    switch (c.op) {
      case opStartTimer:
        startTimer(c.intervalNs, a);
        return;
      case opStopTimer:
        if (c.timer < 0 || size_t(c.timer) >= stops.size()) {
          a.code = codeInvalidArgument;
          return;
        }
        stops[size_t(c.timer)]();
        a.code = codeOK;
        return;
      case opRequestResize:
        // The request may release the view and with it this editor: nothing after it.
        answerWith(a, ctx.RequestResize({c.width, c.height}));
        return;
      case opMarkDirty:
        answerWith(a, ctx.MarkDirty());
        return;
      case opNormalized: {
        const auto [v, found] = ctx.Normalized(c.id);
        a.value = v;
        a.found = found;
        a.code = codeOK;
        return;
      }
      case opBeginEdit:
        answerWith(a, ctx.BeginEdit(c.id));
        return;
      case opPerformEdit:
        answerWith(a, ctx.PerformEdit(c.id, c.value));
        return;
      case opEndEdit:
        answerWith(a, ctx.EndEdit(c.id));
        return;
      default:
        a.code = codeOther;
    }
  }

 private:
  EditorContext& ctx;
  editorOwner& owner;
  std::vector<plugin::TimerStop> stops;
  int ticksSeen = 0;
};

struct inputPart : plugin::EditorInput {
  void OnFocus(bool focused) override {
    journal.focusCalls++;
    journal.lastFocus = focused;
  }
  bool OnKey(plugin::EditorKey key, bool down) override {
    journal.keyCalls++;
    journal.lastCharacter = uint32_t(key.Character);
    journal.lastCode = int32_t(key.Code);
    journal.lastModifiers = key.Modifiers;
    journal.lastKeyDown = down;
    return journal.keyHandled != 0;
  }
  bool OnWheel(float distance) override {
    journal.wheelCalls++;
    journal.lastWheel = distance;
    return journal.wheelHandled != 0;
  }
};

struct resizablePart : plugin::ResizableEditor {
  EditorSize ConstrainSize(EditorSize size) override {
    journal.constrains++;
    journal.constrainedWidth = size.Width;
    journal.constrainedHeight = size.Height;
    return {journal.constrainWidth, journal.constrainHeight};
  }
};

struct scalablePart : plugin::ScalableEditor {
  errors::Error SetScaleFactor(float factor) override {
    journal.scaleCalls++;
    journal.lastScale = factor;
    if (journal.failScale) return errors::New("scale refused");
    return {};
  }
};

template <int>
struct noPart {};

template <bool In, bool Rs, bool Sc>
struct editorWith : testEditor,
                    std::conditional_t<In, inputPart, noPart<0>>,
                    std::conditional_t<Rs, resizablePart, noPart<1>>,
                    std::conditional_t<Sc, scalablePart, noPart<2>> {
  using testEditor::testEditor;
};

template <bool In, bool Rs, bool Sc>
std::unique_ptr<plugin::EditorView> make(EditorContext& ctx, editorOwner& owner) {
  return std::make_unique<editorWith<In, Rs, Sc>>(ctx, owner);
}

std::unique_ptr<plugin::EditorView> newEditor(EditorContext& ctx, editorOwner& owner) {
  using maker = std::unique_ptr<plugin::EditorView> (*)(EditorContext&, editorOwner&);
  static const maker makers[8] = {
      make<false, false, false>, make<true, false, false>, make<false, true, false>, make<true, true, false>,
      make<false, false, true>,  make<true, false, true>,  make<false, true, true>,  make<true, true, true>,
  };
  const int bits = (journal.input ? 1 : 0) | (journal.resizable ? 2 : 0) | (journal.scalable ? 4 : 0);
  return makers[bits](ctx, owner);
}

struct editorProcessor : framework::BaseProcessor,
                         plugin::ControllerParameterProcessor,
                         plugin::FactoryProgramProvider,
                         editorOwner {
  editorProcessor() {
    Parameters().Add({param::New(0, "Gain").Range(0, 1).Default(0.5).Build(),
                      param::New(1, "Mix").Range(0, 100).Unit("%").Default(100).Build()});
  }
  void ProcessAudio(process::Context&) override {}
  void ControllerParameterChanged(uint32_t id, double normalized, double) override {
    if (journal.controllerChanges >= maxEditorEdits) return;
    journal.controllerIDs[journal.controllerChanges] = id;
    journal.controllerValues[journal.controllerChanges++] = normalized;
  }
  void ApplyFactoryProgram(int32_t index) override {
    journal.programsApplied++;
    journal.lastProgram = index;
  }
  plugin::FactoryProgramList FactoryPrograms() override {
    return {.ID = 1, .Name = "Factory", .ParameterID = 100, .Names = {"First", "Second", "Third"}};
  }
};

struct editorPlugin : plugin::Plugin, plugin::EditorPlugin {
  std::unique_ptr<plugin::Processor> CreateProcessor() override { return std::make_unique<editorProcessor>(); }
  std::unique_ptr<plugin::EditorView> CreateEditor(plugin::Processor& p, EditorContext& ctx) override {
    if (journal.noEditor) return nullptr;
    faultAt(faultCreate);
    return newEditor(ctx, dynamic_cast<editorProcessor&>(p));
  }
  plugin::Info GetInfo() override { return {.ID = "dev.nuvrel.test.editor", .Name = "Editor"}; }
};

}  // namespace

std::shared_ptr<plugin::Plugin> newEditorPlugin() { return std::make_shared<editorPlugin>(); }

}  // namespace nuvrel::testmodule

extern "C" __attribute__((visibility("default"))) nuvrel::testmodule::EditorJournal* NuvrelTestEditorJournal() {
  return &nuvrel::testmodule::journal;
}

extern "C" __attribute__((visibility("default"))) void NuvrelTestEditorCommand(
    const nuvrel::testmodule::EditorCommand* command, nuvrel::testmodule::EditorAnswer* answer) {
  using namespace nuvrel::testmodule;
  *answer = {};
  if (!current) {
    answer->code = codeNoEditor;
    return;
  }
  current->run(*command, *answer);
}
