#pragma once
// The test module's editor: switches that shape the next editor the "Editor" class creates,
// what the editors saw, and commands that reach the live editor's context. Plain data only,
// read and driven by the tests through two extra exports.
#include <cstdint>
#include <memory>

namespace nuvrel::plugin {
class Plugin;
}

namespace nuvrel::testmodule {

inline constexpr int maxEditorTimers = 8;
inline constexpr int maxEditorEdits = 16;

// A test function the editor calls at the named moments, while the host call is still running.
enum editorHook : int32_t {
  hookTick = 1,    // in every timer tick
  hookResize = 2,  // in Resize, before it answers
  hookAttach = 3,  // in Attach, after its timer (if any) started
};
using EditorHookFunc = void (*)(int32_t hook, void* context);

struct EditorJournal {
  // Switches for editors created from now on.
  int32_t noEditor;   // CreateEditor gives none
  int32_t input;      // the editor implements EditorInput
  int32_t resizable;  // ... ResizableEditor
  int32_t scalable;   // ... ScalableEditor
  int32_t initialWidth, initialHeight;
  // Switches read at each call.
  int32_t failAttach, failResize, failScale;
  int32_t keyHandled, wheelHandled;
  int32_t constrainWidth, constrainHeight;  // ConstrainSize's answer
  int64_t attachTimerNs;  // > 0: Attach starts a timer with this interval first
  EditorHookFunc hook;
  void* hookContext;

  // What the editors saw.
  int32_t created, destroyed;
  int32_t attaches, removes;
  uint64_t lastParent;
  int32_t attachTimerResult;  // the code (below) of the timer Attach started
  int32_t resizes;
  int32_t lastWidth, lastHeight;
  int32_t constrains;
  int32_t constrainedWidth, constrainedHeight;  // what ConstrainSize was asked
  int32_t focusCalls, lastFocus;
  int32_t keyCalls;
  uint32_t lastCharacter;                 // as the editor got it
  int32_t lastCode, lastModifiers;        // plugin::EditorKeyCode and modifier bits
  int32_t lastKeyDown;
  int32_t wheelCalls;
  float lastWheel;
  int32_t scaleCalls;
  float lastScale;
  int32_t ticks[maxEditorTimers];  // per timer index
  int32_t ticksFinished;           // ticks that returned to the editor after the hook
  // The processor's controller hook and program selections.
  int32_t controllerChanges;
  uint32_t controllerIDs[maxEditorEdits];
  double controllerValues[maxEditorEdits];
  int32_t programsApplied;
  int32_t lastProgram;
  // Throws from the named place (an editorFault) instead of answering.
  int32_t faultIn;
  // Editors still alive when their processor was destroyed.
  int32_t editorsOutlivingProcessor;
};

enum editorFault : int32_t {
  faultCreate = 1,  // CreateEditor
  faultAttach = 2,  // Attach, after its timer (if any) started
  faultRemove = 3,  // Remove
  faultTick = 4,    // every timer tick
};

// Error codes in command answers.
enum editorCode : int32_t {
  codeOK = 0,
  codeNotImplemented = 1,
  codeInvalidArgument = 2,
  codeOther = 3,
  codeNoEditor = 4,
};

enum editorOp : int32_t {
  opStartTimer,    // intervalNs; answers timer (an index)
  opStopTimer,     // timer
  opRequestResize, // width, height
  opMarkDirty,
  opNormalized,    // id; answers value and found
  opBeginEdit,     // id
  opPerformEdit,   // id, value
  opEndEdit,       // id
};

struct EditorCommand {
  int32_t op;
  uint32_t id;
  double value;
  int64_t intervalNs;
  int32_t timer;
  int32_t width, height;
};

struct EditorAnswer {
  int32_t code;
  char error[128];
  double value;
  int32_t found;
  int32_t timer;
};

using EditorJournalFunc = EditorJournal* (*)();
// Runs a command on the most recently created editor that still exists.
using EditorCommandFunc = void (*)(const EditorCommand* command, EditorAnswer* answer);
inline constexpr const char* editorJournalExport = "NuvrelTestEditorJournal";
inline constexpr const char* editorCommandExport = "NuvrelTestEditorCommand";

// Module side: the "Editor" class.
std::shared_ptr<plugin::Plugin> newEditorPlugin();

}  // namespace nuvrel::testmodule
