// A module for tests only: classes that exercise what the product's classes do not (event
// buses, every optional capability, faults), recording what they see in a journal.
#include <algorithm>
#include <stdexcept>

#include "framework/plugin/base.h"
#include "framework/process/context.h"
#include "framework/product/product.h"
#include "tests/testmodule/editor.h"
#include "tests/testmodule/journal.h"

namespace {

using namespace nuvrel;
using testmodule::Journal;

Journal journal{};

// Stereo audio and one note bus each way.
bus::Configuration audioAndNotes() {
  return bus::NewBuilder()
      .WithStereoInput("Stereo In")
      .WithStereoOutput("Stereo Out")
      .WithEventInput("Notes In", 16)
      .WithEventOutput("Notes Out", 16)
      .MustBuild();
}

void addParameters(framework::BaseProcessor& p) {
  p.Parameters().Add({param::New(0, "Gain").Range(0, 1).Default(0.5).Build(),
                      param::New(1, "Mix").Range(0, 100).Unit("%").Default(100).Build()});
}

void record(process::Context& ctx, param::Registry& params) {
  if (journal.calls >= testmodule::maxCalls) return;
  auto& c = journal.process[journal.calls++];
  c = {};
  c.numSamples = ctx.NumSamples();
  c.inputs = int32_t(ctx.Input.size());
  c.outputs = int32_t(ctx.Output.size());
  if (ctx.Buses && !ctx.Buses->InputBuses.empty()) c.inputBusChannels = int32_t(ctx.Buses->InputBuses[0].Channels.size());
  c.gain = params.GetNormalized(0).first;
  c.mix = params.GetNormalized(1).first;
  c.projectTimeSamples = ctx.Transport.ProjectTimeSamples;
  c.projectTimeMusic = ctx.Transport.ProjectTimeMusic;
  static thread_local std::vector<midi::Event> events = [] {
    std::vector<midi::Event> v;
    v.reserve(256);
    return v;
  }();
  events.clear();
  ctx.AppendInputEvents(events);
  c.events = int32_t(events.size());
  for (size_t i = 0; i < events.size() && i < size_t(testmodule::maxEvents); ++i) {
    c.eventOffsets[i] = events[i].Offset;
    c.eventNotes[i] = events[i].Note();
    c.eventVelocities[i] = events[i].Velocity();
    c.eventChannels[i] = events[i].Channel;
  }
}

// Stereo audio plus one event bus each way; echoes its input notes and, when asked, one more.
struct echoProcessor : framework::BaseProcessor, plugin::AutomationParameterProcessor, plugin::TransportReader {
  echoProcessor()
      : BaseProcessor(audioAndNotes()) {
    addParameters(*this);
    echo.reserve(256);
    onInitialize = [](double rate, int32_t block) {
      journal.lastSampleRate = rate;
      journal.lastMaxBlockSize = block;
      return errors::Error{};
    };
  }
  void ProcessAudio(process::Context& ctx) override {
    record(ctx, Parameters());
    echo.clear();
    ctx.AppendInputEvents(echo);
    for (const auto& e : echo) ctx.AddOutputEvent(e);
    if (journal.extraNoteOffset >= 0 && journal.extraNote) {
      midi::Event e;
      e.Type = midi::EventTypeNoteOn;
      e.Offset = journal.extraNoteOffset;
      e.Data1 = journal.extraNote;
      e.Data2 = journal.extraVelocity;
      e.Channel = journal.extraChannel;
      ctx.AddOutputEvent(e);
    }
    // The input's samples, or silence where the channel has no input; in-place buffers stay.
    for (size_t c = 0; c < ctx.Output.size(); ++c) {
      const process::Channel out = ctx.Output[c];
      if (c >= ctx.Input.size()) {
        std::fill(out.begin(), out.end(), 0.0f);
      } else if (ctx.Input[c].data() != out.data()) {
        std::copy_n(ctx.Input[c].begin(), std::min(ctx.Input[c].size(), out.size()), out.begin());
      }
    }
  }
  // The journal records the project time of every piece.
  uint32_t TransportFields() override { return process::TransportMusicalTime; }
  void AutomationParameterChanged(uint32_t id, double v, double) override {
    if (journal.automations >= testmodule::maxCalls) return;
    journal.automationIDs[journal.automations] = id;
    journal.automationValues[journal.automations++] = v;
  }
  std::vector<midi::Event> echo;
};

struct capableProcessor : framework::BaseProcessor,
                          plugin::MIDIControllerMapper,
                          plugin::LatencyChangeProcessor,
                          plugin::TerminatingProcessor,
                          plugin::ProcessingStateProcessor,
                          plugin::OutputEventCapacityProvider {
  capableProcessor()
      : BaseProcessor(audioAndNotes()) {
    addParameters(*this);
  }
  void ProcessAudio(process::Context& ctx) override { record(ctx, Parameters()); }
  int32_t GetLatencySamples() override { return journal.latency; }
  std::pair<uint32_t, bool> MIDIControllerAssignment(int32_t, int16_t, int16_t controller) override {
    if (controller == 7) return {0, true};
    if (controller == 8) return {99, true};  // a parameter the registry does not hold
    return {0, false};
  }
  void SetLatencyChangeNotifier(std::function<void()>) override {}
  errors::Error Terminate() override {
    journal.terminateCalls++;
    if (journal.failTerminate) return errors::New("terminate refused");
    return {};
  }
  errors::Error SetProcessing(bool) override {
    journal.setProcessingCalls++;
    if (journal.failSetProcessing) return errors::New("processing refused");
    return {};
  }
  int OutputEventCapacity(int32_t maxBlockSize) override {
    journal.outputEventCapacity = maxBlockSize * 2;
    return maxBlockSize * 2;
  }
};

struct faultyProcessor : framework::BaseProcessor {
  faultyProcessor() { addParameters(*this); }
  void ProcessAudio(process::Context&) override { throw std::runtime_error("process exploded"); }
  errors::Error SetActive(bool) override { errors::Panic(errors::New("activation exploded")); }
};

template <class P>
struct testPlugin : plugin::Plugin {
  explicit testPlugin(plugin::Info info) : info(std::move(info)) {}
  std::unique_ptr<plugin::Processor> CreateProcessor() override { return std::make_unique<P>(); }
  plugin::Info GetInfo() override { return info; }
  plugin::Info info;
};

}  // namespace

namespace nuvrel::bridge {

void registerModule() {
  journal.extraNoteOffset = -1;
  product::Product{
      .Name = "Nuvrel Test",
      .Factory = {.Vendor = "Nuvrel Tests", .URL = "https://nuvrel.dev/tests", .Email = ""},
      .Classes =
          {
              std::make_shared<testPlugin<echoProcessor>>(plugin::Info{.ID = "dev.nuvrel.test.echo", .Name = "Echo"}),
              std::make_shared<testPlugin<capableProcessor>>(
                  plugin::Info{.ID = "dev.nuvrel.test.capable", .Name = "Capable"}),
              std::make_shared<testPlugin<faultyProcessor>>(
                  plugin::Info{.ID = "dev.nuvrel.test.faulty", .Name = "Faulty"}),
              testmodule::newEditorPlugin(),
          },
  }
      .MustRegister();
}

}  // namespace nuvrel::bridge

extern "C" __attribute__((visibility("default"))) Journal* NuvrelTestJournal() { return &journal; }
