#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "tests/xvfb/xvfb.h"
#include "ui/native/window.h"

namespace nuvrel::native {
namespace {

// The whole present on a private server: conversion, upload and one round trip so that the
// server's work is counted too.
void BM_Present(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  auto server = xvfb::Server::Start({.Width = 1600, .Height = 700, .Depth = 24});
  if (!server) {
    state.SkipWithError(server.error().Text().c_str());
    return;
  }
  (*server)->Use();
  auto host = xvfb::Host::Connect((*server)->Display());
  if (!host) {
    state.SkipWithError(host.error().Text().c_str());
    return;
  }
  const uint32_t parent = (*host)->CreateWindow(w, h);
  auto win = Open("X11EmbedWindowID", parent, Options{.Size = {w, h}});
  if (!win) {
    state.SkipWithError(win.error().Text().c_str());
    return;
  }
  std::vector<uint8_t> pix(size_t(w) * h * 4, 0x5A);
  const Image img{pix, w * 4, Rect{0, 0, w, h}};
  for (auto _ : state) {
    auto err = (*win)->Present(img);
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize((*win)->Alive());
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

BENCHMARK(BM_Present)->Args({784, 320})->Args({1568, 640})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nuvrel::native
