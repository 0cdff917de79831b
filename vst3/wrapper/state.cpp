// State transfer: the host calls that move the instance's state bytes in and out of the host's
// streams.
#include <vector>

#include "framework/state/io.h"
#include "vst3/wrapper/controller.h"
#include "vst3/wrapper/stream.h"

namespace nuvrel::plugin {

namespace {

// The wrapper answers a nil stream with vst3::ErrNilStream.
Error writeAll(abi::IBStream* stream, const std::vector<uint8_t>& bytes) {
  return vst3::StreamWrapper(stream).Write(bytes);
}

errors::Result<std::vector<uint8_t>> readAll(abi::IBStream* stream) { return vst3::StreamWrapper(stream).ReadAll(); }

}  // namespace

Error componentGetState(componentImpl& c, abi::IBStream* stream) {
  auto bytes = c.GetState();
  if (!bytes) return bytes.error();
  return writeAll(stream, *bytes);
}

Error componentSetState(componentImpl& c, abi::IBStream* stream) {
  auto bytes = readAll(stream);
  if (!bytes) return bytes.error();
  return c.SetState(*bytes);
}

Error controllerSetComponentState(componentImpl& c, abi::IBStream* stream) {
  auto bytes = readAll(stream);
  if (!bytes) return bytes.error();
  return c.instance().LoadStateValues(*bytes);
}

Error controllerGetState(componentImpl& c, abi::IBStream* stream) {
  auto* editor = dynamic_cast<EditorStateProvider*>(&c.processor());
  if (!editor) return componentGetState(c, stream);
  state::MemoryWriter w;
  if (Error err = editor->SaveEditorState(w)) return err;
  return writeAll(stream, w.Bytes());
}

Error controllerSetState(componentImpl& c, abi::IBStream* stream) {
  auto* editor = dynamic_cast<EditorStateProvider*>(&c.processor());
  if (!editor) return componentSetState(c, stream);
  auto bytes = readAll(stream);
  if (!bytes) return bytes.error();
  state::MemoryReader r(*bytes);
  return editor->LoadEditorState(r);
}

}  // namespace nuvrel::plugin
