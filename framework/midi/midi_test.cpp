#include "framework/midi/midi.h"

#include <gtest/gtest.h>


#include "tests/support/alloc_counter.h"

namespace nuvrel::midi {
namespace {

Event at(int32_t offset, uint8_t tag) {
  Event e;
  e.Type = EventTypeNoteOn;
  e.Offset = offset;
  e.Data1 = tag;
  return e;
}

std::vector<Event> all(const EventQueue& q) {
  std::vector<Event> out;
  q.AppendAllEvents(out);
  return out;
}

TEST(EventTypeTest, Names) {
  const char* names[] = {"NoteOff", "NoteOn", "PolyPressure", "ControlChange", "ProgramChange",
                         "ChannelPressure", "PitchBend", "SysEx", "Clock", "Start",
                         "Stop", "Continue", "Reset", "ActiveSensing"};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(String(EventType(i)), names[i]) << i;
  EXPECT_EQ(String(EventType(14)), "EventType(14)");
  EXPECT_EQ(String(EventType(20)), "EventType(20)");
  EXPECT_EQ(String(EventType(255)), "EventType(255)");
}

TEST(EventTest, NoteAndVelocityOnlyWhereTheyMeanSomething) {
  struct Case {
    EventType type;
    uint8_t note, velocity;
  };
  const Case cases[] = {
      {EventTypeNoteOff, 60, 100},      {EventTypeNoteOn, 60, 100},  {EventTypePolyPressure, 60, 0},
      {EventTypeControlChange, 0, 0},   {EventTypeProgramChange, 0, 0}, {EventTypePitchBend, 0, 0},
      {EventTypeSystemExclusive, 0, 0}, {EventTypeClock, 0, 0},
  };
  for (const Case& c : cases) {
    Event e;
    e.Type = c.type;
    e.Data1 = 60;
    e.Data2 = 100;
    EXPECT_EQ(e.Note(), c.note) << String(c.type);
    EXPECT_EQ(e.Velocity(), c.velocity) << String(c.type);
  }
}

TEST(EventTest, ShiftOffset) {
  Event e = at(10, 1);
  EXPECT_EQ(e.ShiftOffset(8).Offset, 2);
  EXPECT_EQ(e.ShiftOffset(12).Offset, -2);
  EXPECT_EQ(e.Offset, 10);
  EXPECT_EQ(at(INT32_MIN, 0).ShiftOffset(1).Offset, INT32_MAX);
}

TEST(EventTest, String) {
  auto make = [](EventType type, uint8_t ch, uint8_t d1, uint8_t d2, int16_t bend, int32_t offset) {
    Event e;
    e.Type = type;
    e.Channel = ch;
    e.Data1 = d1;
    e.Data2 = d2;
    e.Bend = bend;
    e.Offset = offset;
    return e;
  };
  struct Case {
    Event e;
    const char* want;
  };
  Event sysex = make(EventTypeSystemExclusive, 0, 0, 0, 0, 7);
  sysex.SysEx = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{0xF0, 1, 2, 0xF7});
  const Case cases[] = {
      {make(EventTypeNoteOn, 0, 60, 100, 0, 12), "NoteOn{ch:0, note:60, vel:100, offset:12}"},
      {make(EventTypeNoteOff, 3, 61, 0, 0, 0), "NoteOff{ch:3, note:61, vel:0, offset:0}"},
      {make(EventTypePolyPressure, 1, 62, 33, 0, 1), "PolyPressure{ch:1, note:62, pressure:33, offset:1}"},
      {make(EventTypeControlChange, 2, 7, 127, 0, 2), "ControlChange{ch:2, ctrl:7, val:127, offset:2}"},
      {make(EventTypeProgramChange, 4, 5, 9, 0, 3), "ProgramChange{ch:4, prog:5, offset:3}"},
      {make(EventTypeChannelPressure, 5, 90, 9, 0, 4), "ChannelPressure{ch:5, pressure:90, offset:4}"},
      {make(EventTypePitchBend, 6, 0, 0, -8192, 5), "PitchBend{ch:6, val:-8192, offset:5}"},
      {sysex, "SysEx{bytes:4, offset:7}"},
      {make(EventTypeSystemExclusive, 0, 0, 0, 0, 8), "SysEx{bytes:0, offset:8}"},
      {make(EventTypeClock, 0, 0, 0, 0, 3), "Clock{offset:3}"},
      {make(EventType(42), 0, 0, 0, 0, -1), "EventType(42){offset:-1}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.e.String(), c.want);
}

TEST(EventQueueTest, KeepsOffsetOrderAndArrivalOrderWithinAnOffset) {
  EventQueue q;
  q.Add(at(5, 1));
  q.Add(at(2, 2));
  q.Add(at(5, 3));
  q.Add(at(0, 4));
  auto got = all(q);
  ASSERT_EQ(got.size(), 4u);
  const int32_t offsets[] = {0, 2, 5, 5};
  const uint8_t tags[] = {4, 2, 1, 3};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].Offset, offsets[i]) << i;
    EXPECT_EQ(got[i].Data1, tags[i]) << i;
  }
}

TEST(EventQueueTest, AppendKeepsWhatTheListHeld) {
  EventQueue q;
  q.Add(at(1, 9));
  std::vector<Event> list{at(100, 1)};
  auto& same = q.AppendAllEvents(list);
  EXPECT_EQ(&same, &list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Offset, 100);
  EXPECT_EQ(list[1].Data1, 9);
}

TEST(EventQueueTest, ClearEmptiesKeepsRoomAndReleasesPayloads) {
  EventQueue q;
  EXPECT_EQ(q.Capacity(), defaultQueueCapacity);
  auto payload = std::make_shared<const std::vector<uint8_t>>(3, uint8_t(0));
  Event e = at(0, 0);
  e.SysEx = payload;
  for (int i = 0; i < 200; ++i) q.Add(e);
  e.SysEx.reset();
  EXPECT_EQ(q.Len(), 200u);
  const size_t room = q.Capacity();
  EXPECT_GE(room, 200u);
  q.Clear();
  EXPECT_EQ(q.Len(), 0u);
  EXPECT_EQ(q.Capacity(), room);
  EXPECT_EQ(payload.use_count(), 1);
  EXPECT_TRUE(all(q).empty());
}

TEST(EventQueueTest, AddAndClearWithinRoomDoNotAllocate) {
  EventQueue q;
  auto payload = std::make_shared<const std::vector<uint8_t>>(3, uint8_t(0));
  std::vector<Event> out;
  out.reserve(defaultQueueCapacity);
  testsupport::AllocationGuard guard;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < int(defaultQueueCapacity); ++i) {
      Event e = at((i * 37) % 50, uint8_t(i));
      if (i % 10 == 0) e.SysEx = payload;
      q.Add(e);
    }
    out.clear();
    q.AppendAllEvents(out);
    q.Clear();
  }
  guard.Stop();
  EXPECT_EQ(guard.Allocations(), 0u);
}

TEST(EventBufferTest, ReserveOutputEvents) {
  EventBuffer b;
  b.ReserveOutputEvents(64);
  EXPECT_EQ(b.Output().Capacity(), defaultQueueCapacity);
  for (int i = 0; i < 10; ++i) b.AddOutputEvent(at(i, uint8_t(i)));
  b.ReserveOutputEvents(300);
  EXPECT_GE(b.Output().Capacity(), 300u);
  std::vector<Event> out;
  b.AppendOutputEvents(out);
  ASSERT_EQ(out.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[size_t(i)].Data1, i);
  EXPECT_EQ(b.Input().Capacity(), defaultQueueCapacity);
}

TEST(EventBufferTest, QueuesAreSeparate) {
  EventBuffer b;
  b.AddInputEvent(at(1, 1));
  b.AddOutputEvent(at(2, 2));
  std::vector<Event> in, out;
  b.AppendInputEvents(in);
  b.AppendOutputEvents(out);
  ASSERT_EQ(in.size(), 1u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(in[0].Data1, 1);
  EXPECT_EQ(out[0].Data1, 2);
  b.ClearInput();
  EXPECT_EQ(b.Input().Len(), 0u);
  EXPECT_EQ(b.Output().Len(), 1u);
  b.AddInputEvent(at(1, 1));
  b.ClearOutput();
  EXPECT_EQ(b.Input().Len(), 1u);
  EXPECT_EQ(b.Output().Len(), 0u);
  b.AddOutputEvent(at(1, 1));
  b.ClearAll();
  EXPECT_EQ(b.Input().Len(), 0u);
  EXPECT_EQ(b.Output().Len(), 0u);
}

}  // namespace
}  // namespace nuvrel::midi
