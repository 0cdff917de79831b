#pragma once
// Note and controller events exchanged between the host and a processor, and the two
// offset-ordered queues a process context carries them in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nuvrel::midi {

enum EventType : uint8_t {
  EventTypeNoteOff = 0,
  EventTypeNoteOn = 1,
  EventTypePolyPressure = 2,
  EventTypeControlChange = 3,
  EventTypeProgramChange = 4,
  EventTypeChannelPressure = 5,
  EventTypePitchBend = 6,
  EventTypeSystemExclusive = 7,
  EventTypeClock = 8,
  EventTypeStart = 9,
  EventTypeStop = 10,
  EventTypeContinue = 11,
  EventTypeReset = 12,
  EventTypeActiveSensing = 13,
};

// "NoteOn", "SysEx", ...; "EventType(20)" for values without a name.
std::string String(EventType t);

// The system exclusive payload is shared between copies, so queueing and copying an event
// never allocates.
using Payload = std::shared_ptr<const std::vector<uint8_t>>;

struct Event {
  Payload SysEx;
  int32_t Offset = 0;  // sample offset within the block or chunk
  int16_t Bend = 0;
  EventType Type = EventTypeNoteOff;
  uint8_t Channel = 0;  // 0..15
  uint8_t Data1 = 0;
  uint8_t Data2 = 0;

  // Data1 for note-off, note-on and poly pressure; 0 otherwise.
  uint8_t Note() const;
  // Data2 for note-off and note-on; 0 otherwise.
  uint8_t Velocity() const;
  Event ShiftOffset(int32_t start) const;
  std::string String() const;
};

inline constexpr size_t defaultQueueCapacity = 128;

// Events in ascending Offset order; equal offsets keep their arrival order. A queue belongs to one
// thread at a time and takes no lock: a process context's queues to the audio thread while
// processing runs, to the main thread only while it is stopped.
class EventQueue {
 public:
  EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Grows the room only when it is full.
  void Add(const Event& e);
  std::vector<Event>& AppendAllEvents(std::vector<Event>& list) const;
  // Keeps the room.
  void Clear() { events.clear(); }
  bool Empty() const { return events.empty(); }
  // Grows the room to at least n, keeping the queued events.
  void Reserve(size_t n);

  size_t Len() const;
  size_t Capacity() const;

 private:
  std::vector<Event> events;
};

std::unique_ptr<EventQueue> NewEventQueue();

class EventBuffer {
 public:
  EventBuffer();

  void AddInputEvent(const Event& e) { inputQueue->Add(e); }
  // What a processor reads the chunk's events with.
  std::vector<Event>& AppendInputEvents(std::vector<Event>& list) const { return inputQueue->AppendAllEvents(list); }
  // What a processor sends events to the host with.
  void AddOutputEvent(const Event& e) { outputQueue->Add(e); }
  std::vector<Event>& AppendOutputEvents(std::vector<Event>& list) const { return outputQueue->AppendAllEvents(list); }
  void ClearInput() { inputQueue->Clear(); }
  bool InputEmpty() const { return inputQueue->Empty(); }
  void ClearOutput() { outputQueue->Clear(); }
  bool OutputEmpty() const { return outputQueue->Empty(); }
  void ClearAll() {
    ClearInput();
    ClearOutput();
  }
  void ReserveOutputEvents(size_t n) { outputQueue->Reserve(n); }

  EventQueue& Input() { return *inputQueue; }
  EventQueue& Output() { return *outputQueue; }

 private:
  std::unique_ptr<EventQueue> inputQueue;
  std::unique_ptr<EventQueue> outputQueue;
};

std::unique_ptr<EventBuffer> NewEventBuffer();

}  // namespace nuvrel::midi
