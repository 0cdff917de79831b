// What one timer tick of an idle editor costs the host's run loop: the product's editor open on
// a private X server with nothing to do, seen, hidden by its host, or covered by another window.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

#include "tests/xvfb/xvfb.h"
#include "tools/vst3host/refhost.h"

namespace {

namespace rh = nuvrel::refhost;
namespace sb = Steinberg;
namespace xvfb = nuvrel::xvfb;

enum class sight { open, hidden, covered };

void idleTick(benchmark::State& state) {
  const char* const classes[] = {"Tarnwick", "Feldspan"};
  const char* className = classes[state.range(0)];
  const auto how = sight(state.range(1));
  auto server = xvfb::Server::Start({.Width = 1000, .Height = 500, .Depth = 24});
  if (!server) {
    state.SkipWithError(server.error().Text().c_str());
    return;
  }
  (*server)->Use();
  auto host = xvfb::Host::Connect((*server)->Display());
  auto module = rh::Module::Load(rh::BundleBinary(NUVREL_BUNDLE));
  if (!host || !module) {
    state.SkipWithError("no X server or no bundle");
    return;
  }
  {
    auto instance = (*module)->CreateInstance(className);
    if (!instance) {
      state.SkipWithError("no instance");
      return;
    }
    auto view = instance->CreateView();
    auto frame = rh::Make<rh::PlugFrame>();
    const xcb_window_t parent = (*host)->CreateWindow(784, 320);
    if (!view || view->setFrame(frame.Get()) != sb::kResultOk ||
        view->attached(reinterpret_cast<void*>(uintptr_t(parent)), sb::kPlatformTypeX11EmbedWindowID) !=
            sb::kResultOk ||
        frame->Timers().size() != 1) {
      state.SkipWithError("the editor did not open");
      return;
    }
    if (how == sight::hidden) xcb_unmap_window((*host)->Conn(), parent);
    if (how == sight::covered) (*host)->CreateWindow(900, 400);
    // The editor takes in what happened and has nothing left to do.
    for (int i = 0; i < 10; i++) {
      (*host)->Sync();
      frame->Tick();
    }
    // The timer as the host calls it, without the reference host's own bookkeeping.
    sb::Linux::ITimerHandler* timer = frame->Timers().front().handler;
    for (auto _ : state) timer->onTimer();
    const char* const sights[] = {"open", "hidden", "covered"};
    state.SetLabel(std::string(className) + ", " + sights[state.range(1)]);
    view->removed();
  }
}
BENCHMARK(idleTick)->ArgsProduct({{0, 1}, {0, 1, 2}});

}  // namespace
