#include "plugins/tarnwick/editor/classes.h"

#include "plugins/tarnwick/editor/editor.h"
#include "plugins/tarnwick/engine/processor.h"

namespace tarnwick {

std::unique_ptr<nuvrel::plugin::EditorView> editorClass::CreateEditor(nuvrel::plugin::Processor& p,
                                                                      nuvrel::plugin::EditorContext& ctx) {
  return newEditor(effectOf(p), ctx);
}

std::shared_ptr<nuvrel::plugin::Plugin> NewEditorClass(int edition) {
  return std::make_shared<editorClass>(editionOf(edition));
}

}  // namespace tarnwick
