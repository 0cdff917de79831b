#pragma once
// Calls into the host's objects during process and notifications. Each one tolerates an absent
// object, function table or table entry, answering as if the host had nothing to give.
#include "vst3/abi/base.h"
#include "vst3/abi/processor.h"

namespace nuvrel::plugin {

template <class T>
auto hostTable(T* obj) -> decltype(obj->lpVtbl) {
  return obj ? obj->lpVtbl : nullptr;
}

inline int32_t hostParameterCount(abi::IParameterChanges* c) {
  auto* t = hostTable(c);
  return t && t->getParameterCount ? t->getParameterCount(c) : 0;
}
inline abi::IParamValueQueue* hostParameterQueue(abi::IParameterChanges* c, int32_t index) {
  auto* t = hostTable(c);
  return t && t->getParameterData ? t->getParameterData(c, index) : nullptr;
}
inline uint32_t hostQueueParameterID(abi::IParamValueQueue* q) {
  auto* t = hostTable(q);
  return t && t->getParameterId ? t->getParameterId(q) : 0;
}
inline int32_t hostQueuePointCount(abi::IParamValueQueue* q) {
  auto* t = hostTable(q);
  return t && t->getPointCount ? t->getPointCount(q) : 0;
}
// The value is written only when the host answers kResultOk.
inline abi::tresult hostQueuePoint(abi::IParamValueQueue* q, int32_t index, int32_t* offset, double* value) {
  auto* t = hostTable(q);
  if (!t || !t->getPoint || !offset || !value) return abi::kResultFalse;
  double v = 0;
  const abi::tresult r = t->getPoint(q, index, offset, &v);
  if (r == abi::kResultOk) *value = v;
  return r;
}
// One point into the block's output changes; a host without room simply does not get it.
inline void addOutputPoint(abi::IParameterChanges* c, uint32_t id, int32_t offset, double value) {
  auto* t = hostTable(c);
  if (!t || !t->addParameterData) return;
  int32_t queueIndex = 0;
  abi::IParamValueQueue* q = t->addParameterData(c, &id, &queueIndex);
  auto* qt = hostTable(q);
  if (!qt || !qt->addPoint) return;
  int32_t pointIndex = 0;
  qt->addPoint(q, offset, value, &pointIndex);
}
inline float** hostChannelBuffers(const abi::AudioBusBuffers& b) { return b.channelBuffers32; }

inline int32_t hostEventCount(abi::IEventList* l) {
  auto* t = hostTable(l);
  return t && t->getEventCount ? t->getEventCount(l) : 0;
}
inline abi::tresult hostEvent(abi::IEventList* l, int32_t index, abi::Event* e) {
  auto* t = hostTable(l);
  if (!t || !t->getEvent || !e) return abi::kResultFalse;
  return t->getEvent(l, index, e);
}
inline void addOutputNote(abi::IEventList* l, int32_t offset, uint8_t channel, uint8_t note, uint8_t velocity,
                          bool on) {
  auto* t = hostTable(l);
  if (!t || !t->addEvent) return;
  abi::Event e{};
  e.busIndex = 0;
  e.sampleOffset = offset;
  if (on) {
    e.type = abi::kNoteOnEvent;
    e.noteOn = {int16_t(channel), int16_t(note), 0.0f, float(velocity) / 127.0f, 0, -1};
  } else {
    e.type = abi::kNoteOffEvent;
    e.noteOff = {int16_t(channel), int16_t(note), float(velocity) / 127.0f, -1, 0.0f};
  }
  t->addEvent(l, &e);
}

}  // namespace nuvrel::plugin
