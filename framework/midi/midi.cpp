#include "framework/midi/midi.h"

#include <algorithm>

#include "framework/text/text.h"

namespace nuvrel::midi {

namespace {

const char* const eventTypeNames[] = {
    "NoteOff",         "NoteOn",    "PolyPressure", "ControlChange", "ProgramChange",
    "ChannelPressure", "PitchBend", "SysEx",        "Clock",         "Start",
    "Stop",            "Continue",  "Reset",        "ActiveSensing",
};

}  // namespace

std::string String(EventType t) {
  if (t < std::size(eventTypeNames)) return eventTypeNames[t];
  return text::Sprintf("EventType(%d)", int(t));
}

uint8_t Event::Note() const {
  switch (Type) {
    case EventTypeNoteOff:
    case EventTypeNoteOn:
    case EventTypePolyPressure:
      return Data1;
    default:
      return 0;
  }
}

uint8_t Event::Velocity() const {
  switch (Type) {
    case EventTypeNoteOff:
    case EventTypeNoteOn:
      return Data2;
    default:
      return 0;
  }
}

Event Event::ShiftOffset(int32_t start) const {
  Event e = *this;
  // Wraps instead of overflowing on hostile offsets.
  e.Offset = int32_t(uint32_t(Offset) - uint32_t(start));
  return e;
}

std::string Event::String() const {
  std::string s = midi::String(Type) + "{";
  switch (Type) {
    case EventTypeNoteOff:
    case EventTypeNoteOn:
      s += text::Sprintf("ch:%d, note:%d, vel:%d, ", Channel, Data1, Data2);
      break;
    case EventTypePolyPressure:
      s += text::Sprintf("ch:%d, note:%d, pressure:%d, ", Channel, Data1, Data2);
      break;
    case EventTypeControlChange:
      s += text::Sprintf("ch:%d, ctrl:%d, val:%d, ", Channel, Data1, Data2);
      break;
    case EventTypeProgramChange:
      s += text::Sprintf("ch:%d, prog:%d, ", Channel, Data1);
      break;
    case EventTypeChannelPressure:
      s += text::Sprintf("ch:%d, pressure:%d, ", Channel, Data1);
      break;
    case EventTypePitchBend:
      s += text::Sprintf("ch:%d, val:%d, ", Channel, Bend);
      break;
    case EventTypeSystemExclusive:
      s += text::Sprintf("bytes:%zu, ", SysEx ? SysEx->size() : size_t(0));
      break;
    default:
      break;
  }
  s += text::Sprintf("offset:%d}", Offset);
  return s;
}

EventQueue::EventQueue() { events.reserve(defaultQueueCapacity); }

void EventQueue::Add(const Event& e) {
  auto pos = std::upper_bound(events.begin(), events.end(), e.Offset,
                              [](int32_t offset, const Event& queued) { return offset < queued.Offset; });
  events.insert(pos, e);
}

std::vector<Event>& EventQueue::AppendAllEvents(std::vector<Event>& list) const {
  list.insert(list.end(), events.begin(), events.end());
  return list;
}

void EventQueue::Reserve(size_t n) {
  if (events.capacity() < n) events.reserve(n);
}

size_t EventQueue::Len() const {
  return events.size();
}

size_t EventQueue::Capacity() const {
  return events.capacity();
}

std::unique_ptr<EventQueue> NewEventQueue() { return std::make_unique<EventQueue>(); }

EventBuffer::EventBuffer() : inputQueue(NewEventQueue()), outputQueue(NewEventQueue()) {}

std::unique_ptr<EventBuffer> NewEventBuffer() { return std::make_unique<EventBuffer>(); }

}  // namespace nuvrel::midi
