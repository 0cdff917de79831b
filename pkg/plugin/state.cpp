// State transfer: the instance's state as bytes through a fresh state manager, and the host
// calls that move those bytes in and out of the host's streams.
#include <vector>

#include "pkg/framework/state/io.h"
#include "pkg/framework/state/manager.h"
#include "pkg/plugin/controller.h"
#include "pkg/plugin/programs.h"
#include "pkg/vst3/stream.h"

namespace nuvrel::plugin {

namespace {

const Error errNoProcessor = errors::New("component has no processor");

// A manager for one save or load, with the processor's own block when it keeps one.
state::Manager managerFor(Processor& p) {
  state::Manager m = state::NewManager(&p.GetParameters());
  if (auto* s = dynamic_cast<StatefulProcessor*>(&p)) {
    m.SetCustomSaveFunc([s](state::Writer& w) { return s->SaveCustomState(w); });
    m.SetCustomLoadFunc([s](state::Reader& r) { return s->LoadCustomState(r); });
  }
  return m;
}

// The wrapper answers a nil stream with vst3::ErrNilStream.
Error writeAll(abi::IBStream* stream, const std::vector<uint8_t>& bytes) {
  return vst3::StreamWrapper(stream).Write(bytes);
}

errors::Result<std::vector<uint8_t>> readAll(abi::IBStream* stream) { return vst3::StreamWrapper(stream).ReadAll(); }

}  // namespace

errors::Result<std::vector<uint8_t>> componentImpl::GetState() {
  if (!proc) return errors::Fail(errors::Wrap("get component state", errNoProcessor));
  state::MemoryWriter w;
  if (Error err = managerFor(*proc).Save(w)) return errors::Fail(errors::Wrap("get component state", err));
  return w.Take();
}

Error componentImpl::SetState(std::span<const uint8_t> bytes) {
  if (!proc) return errors::Wrap("set component state", errNoProcessor);
  state::MemoryReader r(bytes);
  if (Error err = managerFor(*proc).Load(r)) return errors::Wrap("set component state", err);
  if (programs) {
    programs->dropPending();
    if (programs->refresh) programs->refresh();
  }
  return {};
}

Error componentGetState(componentImpl& c, abi::IBStream* stream) {
  auto bytes = c.GetState();
  if (!bytes) return bytes.error();
  return writeAll(stream, *bytes);
}

Error componentSetState(componentImpl& c, abi::IBStream* stream) {
  auto bytes = readAll(stream);
  if (!bytes) return bytes.error();
  auto* latency = dynamic_cast<LatencyChangeProcessor*>(&c.processor());
  const int32_t before = latency ? c.processor().GetLatencySamples() : 0;
  if (Error err = c.SetState(*bytes)) return err;
  if (latency && c.processor().GetLatencySamples() != before && c.wrapper) c.wrapper->notifyLatencyChanged();
  return {};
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
