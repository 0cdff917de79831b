#pragma once
// What the test module's processors saw, read by the tests through one extra export of the
// test module. Plain data only: the module and the test do not share a C++ runtime.
#include <cstdint>

namespace nuvrel::testmodule {

inline constexpr int maxCalls = 64;
inline constexpr int maxEvents = 8;

struct ProcessCall {
  int32_t numSamples;
  int32_t inputs;   // channels in Input
  int32_t outputs;  // channels in Output
  int32_t inputBusChannels;  // channels of input bus 0's view
  double gain;      // parameter 0's normalized value during the call
  double mix;       // parameter 1's normalized value
  int64_t projectTimeSamples;
  double projectTimeMusic;
  int32_t events;
  int32_t eventOffsets[maxEvents];
  uint8_t eventNotes[maxEvents];
  uint8_t eventVelocities[maxEvents];
  uint8_t eventChannels[maxEvents];
};

struct Journal {
  int32_t calls;
  ProcessCall process[maxCalls];
  int32_t automations;
  uint32_t automationIDs[maxCalls];
  double automationValues[maxCalls];
  double lastSampleRate;
  int32_t lastMaxBlockSize;
  int32_t setProcessingCalls;
  int32_t terminateCalls;
  int32_t failTerminate;  // the next Terminate calls fail while set
  int32_t failSetProcessing;
  int32_t latency;
  int32_t outputEventCapacity;
  // Notes the echo processor queues in each call besides echoing its input: note, velocity,
  // channel and offset (an offset < 0 means none).
  int32_t extraNoteOffset;
  uint8_t extraNote, extraVelocity, extraChannel;
};

using JournalFunc = Journal* (*)();
inline constexpr const char* journalExport = "NuvrelTestJournal";

}  // namespace nuvrel::testmodule
