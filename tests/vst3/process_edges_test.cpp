// Corners of the process call: changes and notes outside the block, a transport that is not
// playing, note-offs on the way back, and host buses with a missing channel.
#include "tests/vst3/host_fixture.h"

namespace nuvrel::hosttest {
namespace {

class ProcessEdgesTest : public JournalTest {};

TEST_F(ProcessEdgesTest, ChangesOutsideTheBlock) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(256);
  buffers.InputChanges().Add(0, -5, 0.2).Add(0, 300, 0.7).Add(1, 400, 0.4);
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  auto& j = journal();
  ASSERT_EQ(j.calls, 1) << "the whole block is one piece";
  EXPECT_EQ(j.process[0].numSamples, 256);
  EXPECT_DOUBLE_EQ(j.process[0].gain, 0.2) << "a change before the block applies before its first sample";
  EXPECT_DOUBLE_EQ(j.process[0].mix, 1.0);
  EXPECT_DOUBLE_EQ(echo.controller->getParamNormalized(0), 0.7);
  EXPECT_DOUBLE_EQ(echo.controller->getParamNormalized(1), 0.4);
}

TEST_F(ProcessEdgesTest, NotesOutsideTheBlockReachNoPiece) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(64);
  buffers.InputEvents()
      .Add(rh::NoteOn(-1, 0, 60, 1))
      .Add(rh::NoteOn(32, 0, 61, 1))
      .Add(rh::NoteOn(64, 0, 62, 1))
      .Add(rh::NoteOn(31, 0, 63, 1));
  buffers.InputChanges().Add(0, 32, 0.3);
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  auto& j = journal();
  ASSERT_EQ(j.calls, 2);
  ASSERT_EQ(j.process[0].events, 1);
  EXPECT_EQ(j.process[0].eventNotes[0], 63);
  ASSERT_EQ(j.process[1].events, 1) << "a note on the boundary belongs to the later piece";
  EXPECT_EQ(j.process[1].eventNotes[0], 61);
  EXPECT_EQ(j.process[1].eventOffsets[0], 0);
}

TEST_F(ProcessEdgesTest, StoppedTransportIsNotShifted) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(128);
  auto& pc = buffers.Context();
  pc.state = sv::ProcessContext::kTempoValid | sv::ProcessContext::kProjectTimeMusicValid;
  pc.tempo = 120;
  pc.projectTimeSamples = 500;
  pc.projectTimeMusic = 1;
  buffers.InputChanges().Add(0, 64, 0.2);
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  ASSERT_EQ(journal().calls, 2);
  EXPECT_EQ(journal().process[1].projectTimeSamples, 500);
  EXPECT_DOUBLE_EQ(journal().process[1].projectTimeMusic, 1);
}

TEST_F(ProcessEdgesTest, NoteOffsGoBackAsNoteOffs) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(64);
  buffers.InputEvents().Add(rh::NoteOff(7, 2, 70, 0.5f));
  buffers.OutputEvents();
  ASSERT_EQ(echo.Process(buffers), sb::kResultOk);
  const auto& out = buffers.OutputEvents().Events();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, sv::Event::kNoteOffEvent);
  EXPECT_EQ(out[0].busIndex, 0);
  EXPECT_EQ(out[0].sampleOffset, 7);
  EXPECT_EQ(out[0].noteOff.channel, 2);
  EXPECT_EQ(out[0].noteOff.pitch, 70);
  EXPECT_FLOAT_EQ(out[0].noteOff.velocity, 64.0f / 127.0f);
  EXPECT_EQ(out[0].noteOff.noteId, -1);
  EXPECT_EQ(out[0].noteOff.tuning, 0.0f);
}

TEST_F(ProcessEdgesTest, BusWithAMissingChannelContributesNothing) {
  rh::Instance echo = started("Echo");
  rh::ProcessBuffers buffers(32);
  sv::ProcessData& data = buffers.Data();
  data.inputs[0].channelBuffers32[1] = nullptr;
  ASSERT_EQ(echo.processor->process(data), sb::kResultOk);
  ASSERT_EQ(journal().calls, 1);
  EXPECT_EQ(journal().process[0].inputs, 0);
  EXPECT_EQ(journal().process[0].inputBusChannels, 0);
  EXPECT_EQ(journal().process[0].outputs, 2);
}

}  // namespace
}  // namespace nuvrel::hosttest
