#pragma once
// The three classes as a format with editors registers them: the engine's class, which makes the
// processors, and the editor for those processors of the editions that have one.
#include <memory>

#include "framework/plugin/contract.h"
#include "framework/plugin/editor.h"
#include "plugins/tarnwick/engine/tarnwick.h"

namespace tarnwick {

class editorClass final : public tarnwick, public nuvrel::plugin::EditorPlugin {
 public:
  explicit editorClass(const edition& e) : tarnwick(e) {}
  // [main thread] None for an edition without an editor, so that hosts show their generic controls.
  std::unique_ptr<nuvrel::plugin::EditorView> CreateEditor(nuvrel::plugin::Processor& p,
                                                           nuvrel::plugin::EditorContext& ctx) override;
};

// The class of edition 0, 1 or 2, with its editor. Any other edition is a programming error and
// faults.
std::shared_ptr<nuvrel::plugin::Plugin> NewEditorClass(int edition);

}  // namespace tarnwick
