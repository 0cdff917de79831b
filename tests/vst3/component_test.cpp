// The component object as a host sees it: lifecycle, buses, the process call with sample-
// accurate changes and notes, faults and the instance registry, through the binary interface.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/vst3/host_fixture.h"

namespace nuvrel::hosttest {
namespace {

class ComponentTest : public JournalTest {};

TEST_F(ComponentTest, InterfacesShareOneCount) {
  rh::Instance echo = create("Echo");
  ASSERT_TRUE(echo.component && echo.processor && echo.controller);
  EXPECT_FALSE(echo.units) << "no factory programs, no unit info";
  EXPECT_FALSE(echo.midiMapping);

  auto controller = echo.processor.Query<sv::IEditController>();
  EXPECT_EQ(controller.Get(), echo.controller.Get());
  auto component = echo.controller.Query<sv::IComponent>();
  EXPECT_EQ(component.Get(), echo.component.Get());
  auto base = echo.processor.Query<sb::IPluginBase>();
  EXPECT_EQ(static_cast<void*>(base.Get()), static_cast<void*>(echo.component.Get()));
  // Each interface reference above holds one count on the same object.
  const auto count = echo.component->addRef();
  EXPECT_EQ(echo.component->release(), count - 1);
  EXPECT_GE(count, 7u);

  sb::TUID cid{};
  EXPECT_EQ(echo.component->getControllerClassId(cid), sb::kNotImplemented);
  sv::RoutingInfo in{}, out{};
  EXPECT_EQ(echo.component->getRoutingInfo(in, out), sb::kNotImplemented);
  EXPECT_EQ(echo.controller->initialize(nullptr), sb::kResultOk);
  EXPECT_EQ(echo.controller->terminate(), sb::kResultOk);

  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(echo.component->queryInterface(sb::IPlugView::iid.toTUID(), &none), sb::kNoInterface);
  EXPECT_EQ(none, nullptr);

  rh::Instance capable = create("Capable");
  EXPECT_TRUE(capable.midiMapping);
}

// Hosts ask which process-context fields a component reads, and may leave out the rest: a
// processor that reads musical time also needs what shifts it to each piece's start.
TEST_F(ComponentTest, ProcessContextRequirements) {
  const struct {
    const char* name;
    sb::uint32 want;
  } cases[] = {
      {"Echo", sv::IProcessContextRequirements::kNeedProjectTimeMusic | sv::IProcessContextRequirements::kNeedTempo |
                   sv::IProcessContextRequirements::kNeedTransportState},
      {"Capable", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rh::Instance i = create(c.name);
    ASSERT_EQ(i.component->initialize(nullptr), sb::kResultOk);
    auto needs = i.component.Query<sv::IProcessContextRequirements>();
    ASSERT_TRUE(needs);
    EXPECT_EQ(needs->getProcessContextRequirements(), c.want);
    EXPECT_EQ(needs.Query<sv::IAudioProcessor>().Get(), i.processor.Get());
  }
}

TEST_F(ComponentTest, BusesAndArrangements) {
  rh::Instance echo = create("Echo");
  sv::BusInfo info{};
  EXPECT_EQ(echo.component->activateBus(sv::kAudio, sv::kInput, 0, false), sb::kResultFalse) << "before initialize";
  ASSERT_EQ(echo.component->initialize(nullptr), sb::kResultOk);
  EXPECT_EQ(echo.component->getBusCount(sv::kAudio, sv::kInput), 1);
  EXPECT_EQ(echo.component->getBusCount(sv::kAudio, sv::kOutput), 1);
  EXPECT_EQ(echo.component->getBusCount(sv::kEvent, sv::kInput), 1);
  EXPECT_EQ(echo.component->getBusCount(2, sv::kInput), 0);
  ASSERT_EQ(echo.component->getBusInfo(sv::kAudio, sv::kInput, 0, info), sb::kResultOk);
  EXPECT_EQ(info.mediaType, sv::kAudio);
  EXPECT_EQ(info.direction, sv::kInput);
  EXPECT_EQ(info.channelCount, 2);
  EXPECT_EQ(rh::FromString128(info.name), "Stereo In");
  EXPECT_EQ(info.busType, sv::kMain);
  EXPECT_EQ(info.flags, sv::BusInfo::kDefaultActive);
  EXPECT_EQ(echo.component->getBusInfo(sv::kAudio, sv::kOutput, 1, info), sb::kResultFalse);

  sv::SpeakerArrangement stereo = sv::SpeakerArr::kStereo, mono = sv::SpeakerArr::kMono;
  sv::SpeakerArrangement two[] = {stereo, stereo};
  EXPECT_EQ(echo.processor->setBusArrangements(&stereo, 1, &stereo, 1), sb::kResultOk);
  EXPECT_EQ(echo.processor->setBusArrangements(&mono, 1, &stereo, 1), sb::kResultFalse);
  EXPECT_EQ(echo.processor->setBusArrangements(two, 2, &stereo, 1), sb::kResultFalse);
  EXPECT_EQ(echo.processor->setBusArrangements(nullptr, 0, &stereo, 1), sb::kResultFalse);
  EXPECT_EQ(echo.processor->setBusArrangements(nullptr, 1, &stereo, 1), sb::kResultFalse);
  sv::SpeakerArrangement arr = 0;
  EXPECT_EQ(echo.processor->getBusArrangement(sv::kOutput, 0, arr), sb::kResultOk);
  EXPECT_EQ(arr, stereo);
  EXPECT_EQ(echo.processor->getBusArrangement(sv::kOutput, 1, arr), sb::kResultFalse);
  EXPECT_EQ(echo.processor->canProcessSampleSize(sv::kSample32), sb::kResultOk);
  EXPECT_EQ(echo.processor->canProcessSampleSize(sv::kSample64), sb::kResultFalse);
  EXPECT_EQ(echo.component->setIoMode(sv::kOffline), sb::kResultOk);
}

TEST_F(ComponentTest, SetupInitializesAtTheHostRate) {
  rh::Instance echo = create("Echo");
  ASSERT_EQ(echo.component->initialize(nullptr), sb::kResultOk);
  EXPECT_EQ(journal().lastSampleRate, 48000);
  EXPECT_EQ(journal().lastMaxBlockSize, 8192);
  sv::ProcessSetup setup{sv::kRealtime, sv::kSample32, 0, 44100};
  ASSERT_EQ(echo.processor->setupProcessing(setup), sb::kResultOk);
  EXPECT_EQ(journal().lastSampleRate, 44100);
  EXPECT_EQ(journal().lastMaxBlockSize, 8192) << "a block size of 0 keeps the last one";
  setup.maxSamplesPerBlock = 64;
  ASSERT_EQ(echo.processor->setupProcessing(setup), sb::kResultOk);
  EXPECT_EQ(journal().lastMaxBlockSize, 64);
}

// A block size whose buffers the machine cannot hold fails that setup only.
// Nothing of a block's size is kept in advance, so even the largest block size a host can name
// sets up within a tight address space, and a later setup without a size keeps it.
TEST_F(ComponentTest, SetupOfTheLargestBlockSizeTakesNoMemoryForIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers need the address space this test takes away";
#endif
  rh::Instance echo = create("Echo");
  ASSERT_EQ(echo.component->initialize(nullptr), sb::kResultOk);
  long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
  fclose(statm);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
  rlimit tight = old;
  tight.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  sv::ProcessSetup huge{sv::kRealtime, sv::kSample32, 2147483647, 48000};
  const sb::tresult r = echo.processor->setupProcessing(huge);
  setrlimit(RLIMIT_AS, &old);
  EXPECT_EQ(r, sb::kResultOk);

  sv::ProcessSetup keep{sv::kRealtime, sv::kSample32, 0, 44100};
  EXPECT_EQ(echo.processor->setupProcessing(keep), sb::kResultOk);
  EXPECT_EQ(journal().lastMaxBlockSize, 2147483647);
}

TEST_F(ComponentTest, SampleAccurateChangesCutTheBlock) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(256);
  buffers.InputChanges().Add(0, 0, 0.1).Add(0, 100, 0.2).Add(0, 100, 0.3).Add(1, 300, 0.9);
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  auto& j = journal();
  ASSERT_EQ(j.calls, 2);
  EXPECT_EQ(j.process[0].numSamples, 100);
  EXPECT_DOUBLE_EQ(j.process[0].gain, 0.1);
  EXPECT_EQ(j.process[1].numSamples, 156);
  EXPECT_DOUBLE_EQ(j.process[1].gain, 0.3) << "both changes at 100 applied in arrival order";
  EXPECT_DOUBLE_EQ(j.process[1].mix, 1.0) << "the change at 300 is applied after the block";
  EXPECT_DOUBLE_EQ(echo.controller->getParamNormalized(1), 0.9);
  ASSERT_EQ(j.automations, 4);
  EXPECT_EQ(j.automationIDs[3], 1u);
  EXPECT_EQ(j.process[1].outputs, 2);
  EXPECT_EQ(buffers.Output(0)[100], buffers.Input(0)[100]);
}

TEST_F(ComponentTest, BlocksWithoutPieces) {
  rh::Instance echo = started("Echo");
  struct {
    const char* name;
    sb::int32 samples;
    bool change;
    int calls;
  } cases[] = {{"no changes", 128, false, 1}, {"zero samples with a change", 0, true, 0}};
  for (const auto& c : cases) {
    resetJournal(journal());
    rh::ProcessBuffers buffers(c.samples);
    if (c.change) buffers.InputChanges().Add(0, 0, 0.75);
    ASSERT_EQ(echo.Process(buffers), sb::kResultOk) << c.name;
    EXPECT_EQ(journal().calls, c.calls) << c.name;
    if (c.calls) {
      EXPECT_EQ(journal().process[0].numSamples, c.samples);
    }
  }
  EXPECT_DOUBLE_EQ(echo.controller->getParamNormalized(0), 0.75);
}

TEST_F(ComponentTest, OddValuesFromTheHost) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(64);
  buffers.InputChanges().Add(0, 0, std::nan("")).Add(1, 0, 1.5);
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  EXPECT_DOUBLE_EQ(echo.controller->getParamNormalized(0), 0.5) << "NaN is not stored";
  EXPECT_DOUBLE_EQ(echo.controller->getParamNormalized(1), 1.0);
  ASSERT_EQ(journal().automations, 1);
  EXPECT_EQ(journal().automationIDs[0], 1u);
  EXPECT_DOUBLE_EQ(journal().automationValues[0], 1.0);
}

TEST_F(ComponentTest, BusMapping) {
  rh::Instance echo = started("Echo");
  {
    rh::ProcessBuffers mono(64, {1}, {2});
    ASSERT_EQ(echo.Process(mono), sb::kResultOk);
    EXPECT_EQ(journal().process[0].inputs, 0) << "a host bus of the wrong width contributes nothing";
    EXPECT_EQ(journal().process[0].outputs, 2);
  }
  ASSERT_EQ(echo.component->activateBus(sv::kAudio, sv::kInput, 0, false), sb::kResultOk);
  rh::ProcessBuffers buffers(64);
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  EXPECT_EQ(journal().process[1].inputs, 0);
  EXPECT_EQ(journal().process[1].inputBusChannels, 0);
  EXPECT_EQ(journal().process[1].outputs, 2);
}

TEST_F(ComponentTest, RefusedBlocksTouchNothing) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(32);
  buffers.FillInputs(0.5f);
  buffers.FillOutputs(-1.0f);
  buffers.SetSymbolicSampleSize(sv::kSample64);
  EXPECT_EQ(echo.Process(buffers), sb::kResultFalse);
  EXPECT_EQ(buffers.Output(0)[0], -1.0f);
  buffers.SetSymbolicSampleSize(sv::kSample32);
  ASSERT_EQ(echo.processor->setProcessing(false), sb::kResultOk);
  EXPECT_EQ(echo.Process(buffers), sb::kResultOk);
  EXPECT_EQ(buffers.Output(1)[31], -1.0f);
  EXPECT_EQ(journal().calls, 0);
  EXPECT_EQ(echo.processor->process(*static_cast<sv::ProcessData*>(nullptr)), sb::kResultFalse);
}

TEST_F(ComponentTest, TransportShiftsPerPiece) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(256);
  auto& pc = buffers.Context();
  pc.state = sv::ProcessContext::kPlaying | sv::ProcessContext::kTempoValid | sv::ProcessContext::kProjectTimeMusicValid;
  pc.tempo = 120;
  pc.projectTimeSamples = 1000;
  pc.projectTimeMusic = 2;
  buffers.InputChanges().Add(0, 128, 0.2);
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  ASSERT_EQ(journal().calls, 2);
  EXPECT_EQ(journal().process[0].projectTimeSamples, 1000);
  EXPECT_EQ(journal().process[1].projectTimeSamples, 1128);
  EXPECT_DOUBLE_EQ(journal().process[1].projectTimeMusic, 2 + 128.0 / 24000);
}

TEST_F(ComponentTest, NotesInAndOut) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(256);
  auto& in = buffers.InputEvents();
  in.Add(rh::NoteOn(10, 3, 60, 0.5f)).Add(rh::NoteOn(1, 0, 61, 1.0f)).Add(rh::NoteOff(2, 0, 62, -0.1f));
  in.Add(rh::NoteOn(3, 0, 63, std::nanf(""))).Add(rh::NoteOn(4, 0, 64, 1.2f));
  sv::Event data{};
  data.type = sv::Event::kDataEvent;
  in.Add(data);
  buffers.OutputEvents();
  buffers.InputChanges().Add(0, 8, 0.2);
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  auto& j = journal();
  ASSERT_EQ(j.calls, 2);
  ASSERT_EQ(j.process[0].events, 4) << "the data event is dropped";
  EXPECT_EQ(j.process[0].eventVelocities[0], 127);  // offset 1
  EXPECT_EQ(j.process[0].eventVelocities[1], 0);    // -0.1
  EXPECT_EQ(j.process[0].eventVelocities[2], 0);    // NaN
  EXPECT_EQ(j.process[0].eventVelocities[3], 127);  // 1.2
  ASSERT_EQ(j.process[1].events, 1);
  EXPECT_EQ(j.process[1].eventOffsets[0], 2) << "relative to the piece starting at 8";
  EXPECT_EQ(j.process[1].eventNotes[0], 60);
  EXPECT_EQ(j.process[1].eventChannels[0], 3);
  EXPECT_EQ(j.process[1].eventVelocities[0], 64);
  // The echoes come back at their block positions, one per note.
  const auto& out = buffers.OutputEvents().Events();
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[4].sampleOffset, 10);
  EXPECT_EQ(out[4].noteOn.pitch, 60);
  EXPECT_EQ(out[4].noteOn.noteId, -1);
  EXPECT_FLOAT_EQ(out[4].noteOn.velocity, 64.0f / 127.0f);
}

TEST_F(ComponentTest, OutputNotesAreValidated) {
  rh::Instance echo = started("Echo");
  struct {
    sb::int32 offset;
    uint8_t note, velocity, channel;
    bool sent;
  } cases[] = {
      {5, 64, 100, 0, true}, {28, 64, 100, 0, false}, {5, 64, 100, 16, false}, {5, 64, 200, 0, false},
      {5, 200, 100, 0, false},
  };
  for (const auto& c : cases) {
    auto& j = journal();
    j.extraNoteOffset = c.offset;
    j.extraNote = c.note;
    j.extraVelocity = c.velocity;
    j.extraChannel = c.channel;
    rh::ProcessBuffers buffers(128);
    buffers.OutputEvents();
    buffers.InputChanges().Add(0, 100, 0.3);
    ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
    // The note is queued in both pieces (0..99 and 100..127); only offsets inside a piece go out.
    const auto& out = buffers.OutputEvents().Events();
    const bool inSecond = std::any_of(out.begin(), out.end(), [&](const sv::Event& e) { return e.sampleOffset == 100 + c.offset; });
    EXPECT_EQ(inSecond, c.sent) << int(c.offset) << " " << int(c.note) << " " << int(c.velocity) << " " << int(c.channel);
    if (c.sent) {
      EXPECT_EQ(out.back().noteOn.pitch, 64);
      EXPECT_FLOAT_EQ(out.back().noteOn.velocity, 100.0f / 127.0f);
      EXPECT_EQ(out.back().noteOn.tuning, 0.0f);
    }
  }
  ASSERT_EQ(echo.component->activateBus(sv::kEvent, sv::kOutput, 0, false), sb::kResultOk);
  rh::ProcessBuffers buffers(128);
  buffers.InputEvents().Add(rh::NoteOn(1, 0, 60, 1));
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  EXPECT_TRUE(buffers.OutputEvents().Events().empty());
}

TEST_F(ComponentTest, FaultsAreStoppedAtTheBoundary) {
  rh::Instance faulty = create("Faulty");
  ASSERT_EQ(faulty.component->initialize(nullptr), sb::kResultOk);
  sv::ProcessSetup setup{sv::kRealtime, sv::kSample32, 64, 48000};
  ASSERT_EQ(faulty.processor->setupProcessing(setup), sb::kResultOk);
  {
    stderrCapture err;
    EXPECT_EQ(faulty.component->setActive(true), sb::kResultFalse);
    EXPECT_NE(err.Text().find("nuvrel: panic in ComponentSetActive: activation exploded\n"), std::string::npos);
  }
  ASSERT_EQ(faulty.processor->setProcessing(true), sb::kResultOk);
  rh::ProcessBuffers buffers(64);
  stderrCapture err;
  EXPECT_EQ(faulty.Process(buffers), sb::kResultOk);
  const std::string text = err.Text();
  const std::string line = "nuvrel: panic in AudioProcess: process exploded\n";
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << "logged once";
}

TEST_F(ComponentTest, CapabilitiesReachTheProcessor) {
  rh::Instance capable = started("Capable", 100);
  auto& j = journal();
  EXPECT_EQ(j.outputEventCapacity, 200);
  EXPECT_EQ(j.setProcessingCalls, 1);
  j.latency = 77;
  EXPECT_EQ(capable.processor->getLatencySamples(), 77u);

  sv::ParamID id = 0;
  EXPECT_EQ(capable.midiMapping->getMidiControllerAssignment(0, 0, 7, id), sb::kResultOk);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(capable.midiMapping->getMidiControllerAssignment(0, 0, 8, id), sb::kResultFalse);
  EXPECT_EQ(capable.midiMapping->getMidiControllerAssignment(0, 16, 7, id), sb::kResultFalse);
  EXPECT_EQ(capable.midiMapping->getMidiControllerAssignment(1, 0, 7, id), sb::kResultFalse);

  j.failSetProcessing = 1;
  EXPECT_EQ(capable.processor->setProcessing(false), sb::kResultFalse);
  j.failSetProcessing = 0;

  j.failTerminate = 1;
  EXPECT_EQ(capable.component->terminate(), sb::kResultFalse);
  j.failTerminate = 0;
  EXPECT_EQ(capable.component->terminate(), sb::kResultOk);
  EXPECT_EQ(capable.component->terminate(), sb::kResultOk);
  EXPECT_EQ(j.terminateCalls, 2) << "a successful terminate is not repeated";
}

TEST_F(ComponentTest, FinalReleaseTerminates) {
  auto& j = journal();
  {
    rh::Instance capable = create("Capable");
    j.failTerminate = 1;
    stderrCapture err;
    capable = rh::Instance{};
    EXPECT_NE(err.Text().find("nuvrel: terminate component on final release: terminate refused\n"), std::string::npos);
  }
  j.failTerminate = 0;
  EXPECT_EQ(j.terminateCalls, 1);

}

}  // namespace
}  // namespace nuvrel::hosttest
