#include "tools/vst3host/refhost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

namespace nuvrel::refhost {
namespace {

using Kind = HandlerCall::Kind;

class FakeModule : public testing::Test {
 protected:
  void SetUp() override {
    auto m = Module::Load(REFHOST_FAKE_MODULE);
    ASSERT_TRUE(m.has_value()) << m.error().Text();
    module = std::move(*m);
    live = reinterpret_cast<int (*)()>(dlsym(module->Handle(), "RefhostFakeLiveObjects"));
    ASSERT_NE(live, nullptr);
  }

  Instance create() {
    auto inst = module->CreateInstance("Fake Gain");
    EXPECT_TRUE(inst.has_value()) << inst.error().Text();
    return inst ? std::move(*inst) : Instance{};
  }

  std::unique_ptr<Module> module;
  int (*live)() = nullptr;
};

TEST(ModuleLoad, ReportsMissingLibraryAndExports) {
  auto missing = Module::Load("/nonexistent/none.so");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().Text().find("refhost: load /nonexistent/none.so: "), std::string::npos);

  // A library without the module exports.
  auto bare = Module::Load("libz.so.1");
  ASSERT_FALSE(bare.has_value());
  EXPECT_EQ(bare.error().Text(), "refhost: libz.so.1: missing module exports");
}

bool loaded(const char* path) {
  void* probe = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (probe != nullptr) dlclose(probe);
  return probe != nullptr;
}

TEST(ModuleLoad, UnloadsUnlessToldToKeepTheLibrary) {
  // Once kept, the library stays for the rest of the process (a repeated run).
  const bool keptBefore = loaded(REFHOST_FAKE_MODULE);
  for (bool unload : {true, false}) {
    {
      auto m = Module::Load(REFHOST_FAKE_MODULE, {.unload = unload});
      ASSERT_TRUE(m.has_value()) << m.error().Text();
      EXPECT_TRUE(loaded(REFHOST_FAKE_MODULE));
    }
    if (unload && keptBefore) continue;
    EXPECT_EQ(loaded(REFHOST_FAKE_MODULE), !unload) << "unload " << unload;
  }
}

TEST_F(FakeModule, FactoryAndClassInfo) {
  auto info = module->FactoryInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_STREQ(info->vendor, "Refhost Fakes");
  EXPECT_EQ(info->flags, sb::PFactoryInfo::kUnicode);

  const auto classes = module->Classes();
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0].name, "Fake Gain");
  EXPECT_EQ(classes[0].category, "Audio Module Class");
  EXPECT_EQ(classes[0].cardinality, sb::PClassInfo::kManyInstances);
  EXPECT_EQ(std::string(classes[0].cid.data(), 16), "nuvrel-refhost-1");
  EXPECT_TRUE(module->FindClass("Fake Gain").has_value());
  EXPECT_FALSE(module->FindClass("Fake").has_value());
}

TEST_F(FakeModule, InstancesAnswerTheirInterfacesAndAreReleased) {
  {
    Instance inst = create();
    ASSERT_TRUE(inst.component);
    EXPECT_TRUE(inst.processor);
    EXPECT_TRUE(inst.controller);
    EXPECT_FALSE(inst.units);
    EXPECT_FALSE(inst.midiMapping);
    EXPECT_FALSE(inst.SeparateController());
    EXPECT_EQ(live(), 2);  // factory and component

    Instance copy = inst;
    EXPECT_EQ(live(), 2);
  }
  EXPECT_EQ(live(), 1);

  ClassID unknown{};
  auto none = module->Create<sv::IComponent>(unknown);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().Text(), "refhost: createInstance 00000000000000000000000000000000 returned -1");
  EXPECT_FALSE(module->CreateInstance("Other").has_value());
  EXPECT_EQ(live(), 1);
}

TEST_F(FakeModule, FactoryExportSharesTheFactory) {
  sb::IPluginFactory* again = module->GetPluginFactoryExport()();
  EXPECT_EQ(again, module->Factory());
  EXPECT_EQ(again->release(), 1u);
}

TEST_F(FakeModule, ProcessAppliesChangesAtTheirSampleAndEchoesEvents) {
  Instance inst = create();
  ASSERT_FALSE(inst.Start(48000, 64));

  ProcessBuffers buffers(8);
  buffers.FillInputs(1.0f);
  buffers.InputChanges().Add(7, 4, 0.5).Add(7, 6, 0.25);
  buffers.InputEvents().Add(NoteOn(2, 1, 60, 0.5f, 11)).Add(NoteOff(6, 1, 60, 0.0f, 11));
  buffers.OutputEvents();
  buffers.OutputChanges();
  ASSERT_EQ(inst.Process(buffers), sb::kResultOk);

  const float want[8] = {1, 1, 1, 1, 0.5f, 0.5f, 0.25f, 0.25f};
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffers.Output(c)[i], want[i]) << "channel " << c << " sample " << i;
  }
  const auto& out = buffers.OutputEvents().Events();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, sv::Event::kNoteOnEvent);
  EXPECT_EQ(out[0].sampleOffset, 2);
  EXPECT_EQ(out[0].noteOn.pitch, 60);
  EXPECT_EQ(out[0].noteOn.noteId, 11);
  EXPECT_EQ(out[1].type, sv::Event::kNoteOffEvent);
  EXPECT_EQ(out[1].sampleOffset, 6);
  ASSERT_NE(buffers.OutputChanges().Find(7), nullptr);
  EXPECT_EQ(buffers.OutputChanges().Find(7)->Points().back().value, 0.25);

  EXPECT_FALSE(inst.Stop());
  EXPECT_FALSE(inst.Terminate());
}

TEST(ProcessBuffers, DataPointsAtTheOwnedParts) {
  ProcessBuffers b(4, {2}, {1, 2});
  sv::ProcessData& d = b.Data();
  EXPECT_EQ(d.numSamples, 4);
  EXPECT_EQ(d.numInputs, 1);
  EXPECT_EQ(d.numOutputs, 2);
  EXPECT_EQ(d.inputs[0].numChannels, 2);
  EXPECT_EQ(d.outputs[1].numChannels, 2);
  EXPECT_EQ(d.outputs[1].channelBuffers32[1], b.Output(1, 1));
  EXPECT_EQ(d.inputParameterChanges, nullptr);
  EXPECT_EQ(d.inputEvents, nullptr);
  EXPECT_EQ(d.outputEvents, nullptr);
  EXPECT_EQ(d.processContext, nullptr);
  EXPECT_EQ(d.symbolicSampleSize, sv::kSample32);

  b.Context().state = sv::ProcessContext::kPlaying;
  b.InputChanges().Add(1, 0, 0.5);
  b.SetNumSamples(1000);
  b.Output(0)[999] = 3.0f;
  sv::ProcessData& again = b.Data();
  EXPECT_EQ(again.numSamples, 1000);
  EXPECT_EQ(again.outputs[0].channelBuffers32[0][999], 3.0f);
  ASSERT_NE(again.processContext, nullptr);
  EXPECT_EQ(again.processContext->state, static_cast<sb::uint32>(sv::ProcessContext::kPlaying));
  EXPECT_EQ(again.inputParameterChanges->getParameterCount(), 1);

  b.DetachChanges();
  b.DetachContext();
  EXPECT_EQ(b.Data().inputParameterChanges, nullptr);
  EXPECT_EQ(b.Data().processContext, nullptr);

  ProcessBuffers none(16, {}, {});
  EXPECT_EQ(none.Data().inputs, nullptr);
  EXPECT_EQ(none.Data().numOutputs, 0);
}

TEST(ParameterChanges, QueuesAndPoints) {
  auto changes = Make<ParameterChanges>();
  changes->Add(3, 10, 0.1).Add(5, 0, 0.2).Add(3, 2, 0.3);
  ASSERT_EQ(changes->getParameterCount(), 2);
  sv::IParamValueQueue* q = changes->getParameterData(0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->getParameterId(), 3u);
  ASSERT_EQ(q->getPointCount(), 2);
  sb::int32 offset = -1;
  sv::ParamValue value = -1;
  ASSERT_EQ(q->getPoint(1, offset, value), sb::kResultOk);
  EXPECT_EQ(offset, 2);  // kept in the order given
  EXPECT_EQ(value, 0.3);
  EXPECT_EQ(q->getPoint(2, offset, value), sb::kResultFalse);
  EXPECT_EQ(q->getPoint(-1, offset, value), sb::kResultFalse);
  EXPECT_EQ(changes->getParameterData(2), nullptr);
  EXPECT_EQ(changes->getParameterData(-1), nullptr);

  changes->AddQueue(3).Add(0, 1.0);
  EXPECT_EQ(changes->getParameterCount(), 3);

  sb::int32 index = -1;
  EXPECT_EQ(changes->addParameterData(5, index), changes->getParameterData(1));
  EXPECT_EQ(index, 1);
  sv::IParamValueQueue* added = changes->addParameterData(9, index);
  EXPECT_EQ(index, 3);
  ASSERT_EQ(added->addPoint(7, 0.7, index), sb::kResultOk);
  EXPECT_EQ(index, 0);
}

TEST(EventList, CapacityAndBounds) {
  auto list = Make<EventList>(1);
  sv::Event e = NoteOn(0, 0, 64, 1.0f);
  EXPECT_EQ(list->addEvent(e), sb::kResultOk);
  EXPECT_EQ(list->addEvent(e), sb::kResultFalse);
  EXPECT_EQ(list->getEventCount(), 1);
  sv::Event got{};
  EXPECT_EQ(list->getEvent(0, got), sb::kResultOk);
  EXPECT_EQ(got.noteOn.pitch, 64);
  EXPECT_EQ(list->getEvent(1, got), sb::kInvalidArgument);
  EXPECT_EQ(list->getEvent(-1, got), sb::kInvalidArgument);
}

class Stream : public testing::Test {
 protected:
  Ref<MemoryStream> stream = Make<MemoryStream>(std::vector<uint8_t>{1, 2, 3, 4, 5});
  uint8_t buf[16] = {};
  sb::int32 count = -1;
  sb::int64 pos = -1;
};

TEST_F(Stream, ReadWriteSeekTell) {
  EXPECT_EQ(stream->read(buf, 3, &count), sb::kResultOk);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(buf[2], 3);
  EXPECT_EQ(stream->read(buf, 16, &count), sb::kResultOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(stream->read(buf, 16, &count), sb::kResultOk);
  EXPECT_EQ(count, 0);

  EXPECT_EQ(stream->seek(-1, sb::IBStream::kIBSeekEnd, &pos), sb::kResultOk);
  EXPECT_EQ(pos, 4);
  uint8_t more[3] = {9, 8, 7};
  EXPECT_EQ(stream->write(more, 3, &count), sb::kResultOk);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(stream->Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 9, 8, 7}));
  EXPECT_EQ(stream->tell(&pos), sb::kResultOk);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(stream->seek(-2, sb::IBStream::kIBSeekCur, &pos), sb::kResultOk);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(stream->seek(0, 7, &pos), sb::kInvalidArgument);
  EXPECT_EQ(stream->read(buf, 1, nullptr), sb::kResultOk);
  EXPECT_EQ(stream->Position(), 6);
}

TEST_F(Stream, FaultSwitches) {
  stream->faults.readResult = sb::kResultFalse;
  EXPECT_EQ(stream->read(buf, 4, &count), sb::kResultFalse);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(stream->Position(), 0);
  stream->faults = {};

  stream->faults.maxRead = 2;
  EXPECT_EQ(stream->read(buf, 4, &count), sb::kResultOk);
  EXPECT_EQ(count, 2);
  stream->faults = {};

  stream->faults.reportedReadCount = -5;
  EXPECT_EQ(stream->read(buf, 1, &count), sb::kResultOk);
  EXPECT_EQ(count, -5);
  stream->faults = {};

  stream->faults.writeResult = sb::kInternalError;
  EXPECT_EQ(stream->write(buf, 1, &count), sb::kInternalError);
  stream->faults = {};
  stream->faults.maxWrite = 1;
  EXPECT_EQ(stream->write(buf, 4, &count), sb::kResultOk);
  EXPECT_EQ(count, 1);
  stream->faults = {};

  stream->faults.seekResult = sb::kNotImplemented;
  stream->faults.tellResult = sb::kNotImplemented;
  EXPECT_EQ(stream->seek(0, sb::IBStream::kIBSeekSet, &pos), sb::kNotImplemented);
  EXPECT_EQ(stream->tell(&pos), sb::kNotImplemented);
  stream->faults = {};

  stream->faults.reportedEnd = 1LL << 40;
  EXPECT_EQ(stream->seek(0, sb::IBStream::kIBSeekEnd, &pos), sb::kResultOk);
  EXPECT_EQ(pos, 1LL << 40);

  const auto& calls = stream->CallCounts();
  EXPECT_EQ(calls.reads, 3);
  EXPECT_EQ(calls.writes, 2);
  EXPECT_EQ(calls.seeks, 2);
  EXPECT_EQ(calls.tells, 1);
}

TEST_F(FakeModule, StateThroughStreams) {
  Instance inst = create();
  ASSERT_EQ(inst.controller->setParamNormalized(7, 0.75), sb::kResultOk);
  auto state = inst.GetState();
  ASSERT_TRUE(state.has_value());
  ASSERT_EQ(state->size(), sizeof(double));

  Instance other = create();
  ASSERT_FALSE(other.SetState(*state));
  EXPECT_EQ(other.controller->getParamNormalized(7), 0.75);

  // Short reads reach the plug-in as separate calls.
  auto shortReads = Make<MemoryStream>(*state);
  shortReads->faults.maxRead = 3;
  ASSERT_EQ(other.component->setState(shortReads.Get()), sb::kResultOk);
  EXPECT_EQ(shortReads->ReadRequests(), (std::vector<sb::int32>{8, 5, 2}));

  auto failing = Make<MemoryStream>(*state);
  failing->faults.readResult = sb::kResultFalse;
  EXPECT_EQ(other.component->setState(failing.Get()), sb::kResultFalse);
  auto shortWrite = Make<MemoryStream>();
  shortWrite->faults.maxWrite = 4;
  EXPECT_EQ(other.component->getState(shortWrite.Get()), sb::kResultFalse);
  EXPECT_EQ(shortWrite->RefCount(), 1);

  const Error e = other.SetState({1, 2});
  ASSERT_TRUE(e);
  EXPECT_EQ(e.Text(), "refhost: setState returned 1");
}

TEST_F(FakeModule, ParameterTextHelpers) {
  Instance inst = create();
  EXPECT_EQ(inst.ParameterCount(), 1);
  auto info = inst.ParameterInfo(0);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(FromString128(info->title), "Gain");
  EXPECT_FALSE(inst.ParameterInfo(1).has_value());
  EXPECT_EQ(inst.ParamString(7, 0.5).value_or(""), "50");
  EXPECT_EQ(inst.ParamValue(7, "25").value_or(-1), 0.25);
  EXPECT_FALSE(inst.ParamValue(7, "abc").has_value());
}

TEST(ComponentHandler, OffersInterfacesAsConfigured) {
  struct Case {
    ComponentHandler::Options options;
    bool handler2;
    bool unitHandler;
  };
  const Case cases[] = {
      {{}, true, true},
      {{.handler2 = false, .unitHandler = true}, false, true},
      {{.handler2 = true, .unitHandler = false}, true, false},
  };
  for (const auto& c : cases) {
    auto h = Make<ComponentHandler>(c.options);
    EXPECT_TRUE(QueryInterface<sb::FUnknown>(static_cast<sv::IComponentHandler*>(h.Get())));
    EXPECT_TRUE(QueryInterface<sv::IComponentHandler>(static_cast<sv::IComponentHandler*>(h.Get())));
    EXPECT_EQ(bool(QueryInterface<sv::IComponentHandler2>(static_cast<sv::IComponentHandler*>(h.Get()))),
              c.handler2);
    EXPECT_EQ(bool(QueryInterface<sv::IUnitHandler>(static_cast<sv::IComponentHandler*>(h.Get()))), c.unitHandler);
    EXPECT_FALSE(QueryInterface<sb::IPlugFrame>(static_cast<sv::IComponentHandler*>(h.Get())));
    EXPECT_EQ(h->RefCount(), 1);
  }
  auto h = Make<ComponentHandler>();
  void* out = &out;
  EXPECT_EQ(static_cast<sv::IComponentHandler*>(h.Get())->queryInterface(nullptr, &out), sb::kInvalidArgument);
  EXPECT_EQ(out, nullptr);
}

TEST(ComponentHandler, RecordsCallsAndAnswersAsTold) {
  auto h = Make<ComponentHandler>();
  h->SetResponder([](const HandlerCall& c) {
    return c.kind == Kind::NotifyProgramListChange ? sb::kResultFalse : sb::kResultOk;
  });
  EXPECT_EQ(h->beginEdit(1), sb::kResultOk);
  EXPECT_EQ(h->performEdit(1, 0.5), sb::kResultOk);
  EXPECT_EQ(h->endEdit(1), sb::kResultOk);
  EXPECT_EQ(h->restartComponent(16), sb::kResultOk);
  EXPECT_EQ(h->setDirty(1), sb::kResultOk);
  EXPECT_EQ(h->requestOpenEditor("editor"), sb::kResultOk);
  EXPECT_EQ(h->notifyProgramListChange(1, -1), sb::kResultFalse);

  const auto calls = h->Calls();
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[1].kind, Kind::PerformEdit);
  EXPECT_EQ(calls[1].value, 0.5);
  EXPECT_EQ(calls[3].number, 16);
  EXPECT_TRUE(calls[4].state);
  EXPECT_EQ(calls[5].name, "editor");
  EXPECT_EQ(calls[6].id, 1u);
  EXPECT_EQ(calls[6].number, -1);
  EXPECT_EQ(h->Count(Kind::EndEdit), 1u);
  h->ClearCalls();
  EXPECT_TRUE(h->Calls().empty());
}

TEST_F(FakeModule, ViewTimersRunOnlyWhenTicked) {
  Instance inst = create();
  auto handler = Make<ComponentHandler>();
  ASSERT_EQ(inst.controller->setComponentHandler(handler.Get()), sb::kResultOk);
  auto frame = Make<PlugFrame>(PlugFrame::Options{.callOnSize = true});
  {
    Ref<sb::IPlugView> view = inst.CreateView();
    ASSERT_TRUE(view);
    EXPECT_FALSE(inst.CreateView("other"));
    ASSERT_EQ(view->setFrame(frame.Get()), sb::kResultOk);
    int parent = 0;
    ASSERT_EQ(view->attached(&parent, sb::kPlatformTypeX11EmbedWindowID), sb::kResultOk);

    ASSERT_EQ(frame->Timers().size(), 1u);
    EXPECT_EQ(frame->Timers()[0].milliseconds, 16u);
    ASSERT_EQ(frame->Resizes().size(), 1u);
    EXPECT_EQ(frame->Resizes()[0].right, 300);
    sb::ViewRect r;
    ASSERT_EQ(view->getSize(&r), sb::kResultOk);
    EXPECT_EQ(r.right, 300);  // the frame passed the size back through onSize
    EXPECT_EQ(r.bottom, 150);

    EXPECT_TRUE(handler->Calls().empty());
    EXPECT_EQ(frame->Tick(), 1);
    EXPECT_EQ(frame->Tick(), 1);
    const auto calls = handler->Calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].kind, Kind::BeginEdit);
    EXPECT_EQ(calls[4].kind, Kind::PerformEdit);
    EXPECT_EQ(calls[4].value, 0.02);

    ASSERT_EQ(view->removed(), sb::kResultOk);
    EXPECT_TRUE(frame->Timers().empty());
    EXPECT_EQ(frame->Registrations(), 1);
    EXPECT_EQ(frame->Unregistrations(), 1);
    EXPECT_EQ(frame->Tick(), 0);
    EXPECT_EQ(live(), 3);  // factory, component, view
  }
  EXPECT_EQ(live(), 2);
  EXPECT_EQ(frame->RefCount(), 1);
}

TEST_F(FakeModule, FramesWithoutRunLoopOrRefusingTimers) {
  Instance inst = create();
  const PlugFrame::Options variants[] = {
      {.runLoop = false},
      {.registerTimerResult = sb::kResultFalse},
  };
  for (const auto& options : variants) {
    auto frame = Make<PlugFrame>(options);
    EXPECT_EQ(bool(QueryInterface<sl::IRunLoop>(static_cast<sb::IPlugFrame*>(frame.Get()))), options.runLoop);
    Ref<sb::IPlugView> view = inst.CreateView();
    ASSERT_TRUE(view);
    view->setFrame(frame.Get());
    int parent = 0;
    ASSERT_EQ(view->attached(&parent, sb::kPlatformTypeX11EmbedWindowID), sb::kResultOk);
    EXPECT_TRUE(frame->Timers().empty());
    EXPECT_EQ(frame->Tick(), 0);
    view->removed();
    view->setFrame(nullptr);
    EXPECT_EQ(frame->RefCount(), 1);
  }
}

TEST(Ref, CountsReferences) {
  auto stream = Make<MemoryStream>();
  EXPECT_EQ(stream->RefCount(), 1);
  {
    Ref<sb::IBStream> asStream = stream;
    EXPECT_EQ(stream->RefCount(), 2);
    Ref<sb::IBStream> moved = std::move(asStream);
    EXPECT_FALSE(asStream);
    EXPECT_EQ(stream->RefCount(), 2);
    Ref<sb::FUnknown> unknown = moved.Query<sb::FUnknown>();
    EXPECT_EQ(stream->RefCount(), 3);
    EXPECT_FALSE(moved.Query<sv::IEventList>());
  }
  EXPECT_EQ(stream->RefCount(), 1);
  Ref<MemoryStream> retained = Ref<MemoryStream>::Retain(stream.Get());
  EXPECT_EQ(stream->RefCount(), 2);
  retained.Reset();
  EXPECT_EQ(stream->RefCount(), 1);
}

TEST(Text, FieldsAndPaths) {
  sv::String128 field;
  std::memset(field, 0xFF, sizeof(field));
  ToString128(field, "Stereo In");
  EXPECT_EQ(FromString128(field), "Stereo In");
  EXPECT_EQ(field[9], 0);
  ToString128(field, std::string(200, 'x'));
  EXPECT_EQ(FromString128(field).size(), 127u);

  const sb::TUID id = {0x7A, 0x4D, char(0x81), 0x1C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(0xFF)};
  EXPECT_EQ(FormatTUID(id), "7A4D811C0000000000000000000000FF");

  EXPECT_EQ(BundleBinary("/b/Tarnwick.vst3"), "/b/Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so");
  EXPECT_EQ(BundleBinary("/b/Tarnwick.vst3/"), "/b/Tarnwick.vst3/Contents/x86_64-linux/Tarnwick.so");
}

}  // namespace
}  // namespace nuvrel::refhost
