#pragma once
// The processing side of a plug-in: the component with its buses, the audio processor, and what
// a process call carries (audio buffers, transport, parameter changes, events).
#include "vst3/abi/base.h"

namespace nuvrel::abi {

// Media types, bus directions, bus types and bus flags
inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;
inline constexpr uint32 kDefaultActive = 1 << 0;
inline constexpr uint32 kIsControlVoltage = 1 << 1;

// I/O modes
inline constexpr IoMode kSimple = 0;
inline constexpr IoMode kAdvanced = 1;
inline constexpr IoMode kOfflineProcessing = 2;

// Process modes and symbolic sample sizes
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;

// Tails
inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

// Speakers
inline constexpr Speaker kSpeakerL = 1ULL << 0;
inline constexpr Speaker kSpeakerR = 1ULL << 1;
inline constexpr Speaker kSpeakerC = 1ULL << 2;
inline constexpr Speaker kSpeakerLfe = 1ULL << 3;
inline constexpr Speaker kSpeakerLs = 1ULL << 4;
inline constexpr Speaker kSpeakerRs = 1ULL << 5;
inline constexpr Speaker kSpeakerSl = 1ULL << 9;
inline constexpr Speaker kSpeakerSr = 1ULL << 10;
inline constexpr Speaker kSpeakerM = 1ULL << 19;
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
inline constexpr SpeakerArrangement k40Music = kStereo | kSpeakerLs | kSpeakerRs;
inline constexpr SpeakerArrangement k50 = k40Music | kSpeakerC;
inline constexpr SpeakerArrangement k51 = k50 | kSpeakerLfe;
inline constexpr SpeakerArrangement k70Music = k50 | kSpeakerSl | kSpeakerSr;
inline constexpr SpeakerArrangement k71Music = k51 | kSpeakerSl | kSpeakerSr;

// ProcessContext state bits
inline constexpr uint32 kPlaying = 1 << 1;
inline constexpr uint32 kCycleActive = 1 << 2;
inline constexpr uint32 kRecording = 1 << 3;
inline constexpr uint32 kSystemTimeValid = 1 << 8;
inline constexpr uint32 kProjectTimeMusicValid = 1 << 9;
inline constexpr uint32 kTempoValid = 1 << 10;
inline constexpr uint32 kBarPositionValid = 1 << 11;
inline constexpr uint32 kCycleValid = 1 << 12;
inline constexpr uint32 kTimeSigValid = 1 << 13;
inline constexpr uint32 kSmpteValid = 1 << 14;
inline constexpr uint32 kClockValid = 1 << 15;
inline constexpr uint32 kContTimeValid = 1 << 17;
inline constexpr uint32 kChordValid = 1 << 18;

// FrameRate flags
inline constexpr uint32 kPullDownRate = 1 << 0;
inline constexpr uint32 kDropRate = 1 << 1;

// Event types and flags
inline constexpr uint16 kNoteOnEvent = 0;
inline constexpr uint16 kNoteOffEvent = 1;
inline constexpr uint16 kDataEvent = 2;
inline constexpr uint16 kPolyPressureEvent = 3;
inline constexpr uint16 kNoteExpressionValueEvent = 4;
inline constexpr uint16 kNoteExpressionTextEvent = 5;
inline constexpr uint16 kChordEvent = 6;
inline constexpr uint16 kScaleEvent = 7;
inline constexpr uint16 kLegacyMIDICCOutEvent = 65535;
inline constexpr uint16 kIsLive = 1 << 0;
inline constexpr uint32 kMidiSysEx = 0;

struct BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct ProcessContext {
  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;
  int32 length;
  int32 noteId;
};

struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};

struct DataEvent {
  uint32 size;
  uint32 type;
  const uint8* bytes;
};

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};

struct NoteExpressionValueEvent {
  NoteExpressionTypeID typeId;
  int32 noteId;
  NoteExpressionValue value;
};

struct NoteExpressionTextEvent {
  NoteExpressionTypeID typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};

struct ChordEvent {
  int16 root;
  int16 bassNote;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct ScaleEvent {
  int16 root;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct LegacyMIDICCOutEvent {
  uint8 controlNumber;
  int8 channel;
  int8 value;
  int8 value2;
};

struct Event {
  int32 busIndex;
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
    ChordEvent chord;
    ScaleEvent scale;
    LegacyMIDICCOutEvent midiCCOut;
  };
};

struct IComponent;
struct IAudioProcessor;
struct IParamValueQueue;
struct IParameterChanges;
struct IEventList;

struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

// The sizes hosts were built with on x86-64 Linux.
static_assert(sizeof(BusInfo) == 276 && sizeof(RoutingInfo) == 12);
static_assert(sizeof(ProcessSetup) == 24 && sizeof(AudioBusBuffers) == 24);
static_assert(sizeof(ProcessContext) == 112 && sizeof(Event) == 48 && sizeof(ProcessData) == 80);

inline constexpr InterfaceID IComponentIID = MakeInterfaceID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
struct IComponentVtbl {
  tresult (*queryInterface)(IComponent* self, const TUID iid, void** obj);
  uint32 (*addRef)(IComponent* self);
  uint32 (*release)(IComponent* self);
  tresult (*initialize)(IComponent* self, FUnknown* context);
  tresult (*terminate)(IComponent* self);
  tresult (*getControllerClassId)(IComponent* self, TUID classId);
  tresult (*setIoMode)(IComponent* self, IoMode mode);
  int32 (*getBusCount)(IComponent* self, MediaType type, BusDirection dir);
  tresult (*getBusInfo)(IComponent* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
  tresult (*getRoutingInfo)(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
  tresult (*activateBus)(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state);
  tresult (*setActive)(IComponent* self, TBool state);
  tresult (*setState)(IComponent* self, IBStream* state);
  tresult (*getState)(IComponent* self, IBStream* state);
};
struct IComponent {
  const IComponentVtbl* lpVtbl;
};

inline constexpr InterfaceID IAudioProcessorIID = MakeInterfaceID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
struct IAudioProcessorVtbl {
  tresult (*queryInterface)(IAudioProcessor* self, const TUID iid, void** obj);
  uint32 (*addRef)(IAudioProcessor* self);
  uint32 (*release)(IAudioProcessor* self);
  tresult (*setBusArrangements)(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                SpeakerArrangement* outputs, int32 numOuts);
  tresult (*getBusArrangement)(IAudioProcessor* self, BusDirection dir, int32 index, SpeakerArrangement* arr);
  tresult (*canProcessSampleSize)(IAudioProcessor* self, int32 symbolicSampleSize);
  uint32 (*getLatencySamples)(IAudioProcessor* self);
  tresult (*setupProcessing)(IAudioProcessor* self, ProcessSetup* setup);
  tresult (*setProcessing)(IAudioProcessor* self, TBool state);
  tresult (*process)(IAudioProcessor* self, ProcessData* data);
  uint32 (*getTailSamples)(IAudioProcessor* self);
};
struct IAudioProcessor {
  const IAudioProcessorVtbl* lpVtbl;
};

// Since 3.7 hosts ask the component, between initialize and setActive, which process-context
// fields it reads; a component that does not answer may get none of them.
struct IProcessContextRequirements;
inline constexpr InterfaceID IProcessContextRequirementsIID =
    MakeInterfaceID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
struct IProcessContextRequirementsVtbl {
  tresult (*queryInterface)(IProcessContextRequirements* self, const TUID iid, void** obj);
  uint32 (*addRef)(IProcessContextRequirements* self);
  uint32 (*release)(IProcessContextRequirements* self);
  uint32 (*getProcessContextRequirements)(IProcessContextRequirements* self);
};
struct IProcessContextRequirements {
  const IProcessContextRequirementsVtbl* lpVtbl;
};

// Its flags, one per group of ProcessContext fields
inline constexpr uint32 kNeedSystemTime = 1 << 0;
inline constexpr uint32 kNeedContinousTimeSamples = 1 << 1;
inline constexpr uint32 kNeedProjectTimeMusic = 1 << 2;
inline constexpr uint32 kNeedBarPositionMusic = 1 << 3;
inline constexpr uint32 kNeedCycleMusic = 1 << 4;
inline constexpr uint32 kNeedSamplesToNextClock = 1 << 5;
inline constexpr uint32 kNeedTempo = 1 << 6;
inline constexpr uint32 kNeedTimeSignature = 1 << 7;
inline constexpr uint32 kNeedChord = 1 << 8;
inline constexpr uint32 kNeedFrameRate = 1 << 9;
inline constexpr uint32 kNeedTransportState = 1 << 10;

inline constexpr InterfaceID IParamValueQueueIID = MakeInterfaceID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
struct IParamValueQueueVtbl {
  tresult (*queryInterface)(IParamValueQueue* self, const TUID iid, void** obj);
  uint32 (*addRef)(IParamValueQueue* self);
  uint32 (*release)(IParamValueQueue* self);
  ParamID (*getParameterId)(IParamValueQueue* self);
  int32 (*getPointCount)(IParamValueQueue* self);
  tresult (*getPoint)(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value);
  tresult (*addPoint)(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index);
};
struct IParamValueQueue {
  const IParamValueQueueVtbl* lpVtbl;
};

inline constexpr InterfaceID IParameterChangesIID = MakeInterfaceID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
struct IParameterChangesVtbl {
  tresult (*queryInterface)(IParameterChanges* self, const TUID iid, void** obj);
  uint32 (*addRef)(IParameterChanges* self);
  uint32 (*release)(IParameterChanges* self);
  int32 (*getParameterCount)(IParameterChanges* self);
  IParamValueQueue* (*getParameterData)(IParameterChanges* self, int32 index);
  IParamValueQueue* (*addParameterData)(IParameterChanges* self, const ParamID* id, int32* index);
};
struct IParameterChanges {
  const IParameterChangesVtbl* lpVtbl;
};

inline constexpr InterfaceID IEventListIID = MakeInterfaceID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
struct IEventListVtbl {
  tresult (*queryInterface)(IEventList* self, const TUID iid, void** obj);
  uint32 (*addRef)(IEventList* self);
  uint32 (*release)(IEventList* self);
  int32 (*getEventCount)(IEventList* self);
  tresult (*getEvent)(IEventList* self, int32 index, Event* e);
  tresult (*addEvent)(IEventList* self, Event* e);
};
struct IEventList {
  const IEventListVtbl* lpVtbl;
};

}  // namespace nuvrel::abi
