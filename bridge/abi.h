/*
 * Gives bridge code the types, constants, records and function tables it needs to call plug-ins
 * and hosts, or to be called by them, without any C++ virtual classes. A caller starts from one
 * interface pointer, passes an interface ID to queryInterface, and uses the table behind the
 * pointer it gets back. Data then crosses the boundary in the records: class and bus descriptions
 * while setting up, and ProcessData with its buffers, parameter queues and events for each block.
 * Field order, array lengths and table slot order are all part of the contract, because the other
 * side was compiled separately and finds everything by offset. The size assertions catch only some
 * of the possible mistakes.
 */
#pragma once
// The VST3 binary interface as x86-64 Linux hosts see it, written out as plain C-compatible
// records. Every interface object starts with a pointer to its table of function pointers; each
// method is a plain function that takes the interface pointer first. Records use the platform's
// natural alignment (the interface packs nothing on Linux).
#include <cstdint>
#include <cstring>

namespace nuvrel::abi {

// ---------------------------------------------------------------------------------------------
// Basic types

using int8 = char;
using uint8 = unsigned char;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;

using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using FIDString = const char8*;
using TUID = int8[16];

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ParamValue = double;
using ParamID = uint32;
using ProgramListID = int32;
using CtrlNumber = int16;
using TQuarterNotes = double;
using TSamples = int64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using NoteExpressionTypeID = uint32;
using NoteExpressionValue = double;
using ScaleFactor = float;
using TimerInterval = uint64;
using FileDescriptor = int;

// ---------------------------------------------------------------------------------------------
// Result codes (the non-COM values used on Linux)

inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
// Yes/no answers share the value of success, so "yes" is 0 and a plain truth test on a result
// reads backwards. Compare with kResultTrue instead. The failure codes below are positive and only
// kNoInterface is negative, so testing the sign does not find errors either.
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// ---------------------------------------------------------------------------------------------
// Interface IDs: on Linux the 16 bytes are the four 32-bit words, each most significant byte
// first, which is the order of the hexadecimal digits in the written form of the ID.

struct InterfaceID {
  uint8 bytes[16];

  // The tables declare iid as a TUID parameter, which decays to const int8*. This cast lets the
  // unsigned bytes be passed there without a copy, and the pointer is valid only as long as this
  // InterfaceID.
  const int8* data() const { return reinterpret_cast<const int8*>(bytes); }
};

// Fills the ID word by word. For FUnknownIID the third word 0xC0000000 puts 0xC0 in byte 8 and the
// last word 0x00000046 puts 0x46 in byte 15. Being constexpr, it builds the constants below at
// compile time, so they do not depend on the order of static initialization.
constexpr InterfaceID MakeInterfaceID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
  InterfaceID id{};
  const uint32 words[4] = {l1, l2, l3, l4};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      // Shifts of 24, 16, 8 and 0 pick the bytes from the top down, and the cast drops the higher
      // bits: 0x22888DDB becomes 22, 88, 8D, DB. Copying the word from memory would give the
      // reverse order on little-endian x86-64, and no ID would match.
      id.bytes[w * 4 + b] = static_cast<uint8>(words[w] >> (24 - 8 * b));
    }
  }
  return id;
}

// An absent iid never matches.
inline bool SameID(const void* iid, const InterfaceID& id) {
  // The null test must come first, since memcmp may not be given a null pointer. A non-null iid
  // must point at 16 readable bytes. A string comparison would not do, because IDs can hold zero
  // bytes: FUnknownIID starts with eight of them.
  return iid != nullptr && std::memcmp(iid, id.bytes, sizeof(id.bytes)) == 0;
}

inline constexpr InterfaceID FUnknownIID = MakeInterfaceID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr InterfaceID IPluginBaseIID = MakeInterfaceID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr InterfaceID IPluginFactoryIID = MakeInterfaceID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr InterfaceID IPluginFactory2IID = MakeInterfaceID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr InterfaceID IPluginFactory3IID = MakeInterfaceID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr InterfaceID IComponentIID = MakeInterfaceID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr InterfaceID IAudioProcessorIID = MakeInterfaceID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr InterfaceID IEditControllerIID = MakeInterfaceID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr InterfaceID IUnitInfoIID = MakeInterfaceID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
inline constexpr InterfaceID IMidiMappingIID = MakeInterfaceID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr InterfaceID IPlugViewIID = MakeInterfaceID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr InterfaceID IPlugViewContentScaleSupportIID =
    MakeInterfaceID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
inline constexpr InterfaceID ITimerHandlerIID = MakeInterfaceID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
inline constexpr InterfaceID IEventHandlerIID = MakeInterfaceID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr InterfaceID IComponentHandlerIID = MakeInterfaceID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr InterfaceID IComponentHandler2IID = MakeInterfaceID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
inline constexpr InterfaceID IUnitHandlerIID = MakeInterfaceID(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
inline constexpr InterfaceID IPlugFrameIID = MakeInterfaceID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
inline constexpr InterfaceID IRunLoopIID = MakeInterfaceID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
inline constexpr InterfaceID IParameterChangesIID = MakeInterfaceID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr InterfaceID IParamValueQueueIID = MakeInterfaceID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr InterfaceID IEventListIID = MakeInterfaceID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
inline constexpr InterfaceID IBStreamIID = MakeInterfaceID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// ---------------------------------------------------------------------------------------------
// Constants

// PFactoryInfo
inline constexpr int32 kFactoryNoFlags = 0;
inline constexpr int32 kClassesDiscardable = 1 << 0;
inline constexpr int32 kLicenseCheck = 1 << 1;
// Bit 2 is skipped, so the value is 8 and not 4. These flags are combined with OR in
// PFactoryInfo::flags.
inline constexpr int32 kComponentNonDiscardable = 1 << 3;
inline constexpr int32 kUnicode = 1 << 4;
// Lengths count array elements and fix the record layout: 64 + 256 + 128 characters and a 4-byte
// flags field give the 452 bytes asserted for PFactoryInfo.
inline constexpr int kFactoryURLSize = 256;
inline constexpr int kFactoryEmailSize = 128;
inline constexpr int kFactoryNameSize = 64;

// PClassInfo
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
inline constexpr int kClassCategorySize = 32;
inline constexpr int kClassNameSize = 64;
inline constexpr const char* kAudioEffectClassCategory = "Audio Module Class";

// PClassInfo2 and PClassInfoW
inline constexpr int kClassVendorSize = 64;
// In PClassInfoW the same count measures char16 elements, so a 64-element field takes 128 bytes
// there. Use element counts, not sizeof, when limiting copies into the wide fields.
inline constexpr int kClassVersionSize = 64;
inline constexpr int kClassSubCategoriesSize = 128;
// The interface version these records follow, reported to hosts as each class's SDK version.
inline constexpr const char* kInterfaceVersionString = "VST 3.7.2";

// Media types, bus directions, bus types and bus flags
inline constexpr MediaType kAudio = 0;
// Media type and direction are separate numbers that both start at 0, and the bus methods take
// them side by side as plain int32 aliases, so the compiler does not notice if they are swapped.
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
// The sample size decides which member of the AudioBusBuffers union is in use: channelBuffers32
// for 0, channelBuffers64 for 1.
inline constexpr int32 kSample64 = 1;

// Tails
inline constexpr uint32 kNoTail = 0;
// This is a marker and not a length. Compare for equality before doing arithmetic with a tail,
// since adding even 1 to it wraps to 0 in uint32.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFF;

// Speakers
inline constexpr Speaker kSpeakerL = 1ULL << 0;
// Each speaker is one bit, so an arrangement is an OR of speakers and its channel count is the
// number of bits set.
inline constexpr Speaker kSpeakerR = 1ULL << 1;
inline constexpr Speaker kSpeakerC = 1ULL << 2;
inline constexpr Speaker kSpeakerLfe = 1ULL << 3;
inline constexpr Speaker kSpeakerLs = 1ULL << 4;
inline constexpr Speaker kSpeakerRs = 1ULL << 5;
// The positions are not consecutive: the list goes from bit 5 to bits 9 and 10, then to 19. A
// speaker's bit therefore cannot be worked out from its place in this list.
inline constexpr Speaker kSpeakerSl = 1ULL << 9;
inline constexpr Speaker kSpeakerSr = 1ULL << 10;
inline constexpr Speaker kSpeakerM = 1ULL << 19;
inline constexpr SpeakerArrangement kEmpty = 0;
// Mono has its own bit, 1 << 19 or 0x80000. It is not equal to an arrangement that holds only
// kSpeakerC, although both have one channel.
inline constexpr SpeakerArrangement kMono = kSpeakerM;
// Bits 0 and 1 give the value 3, which stands for two channels; the value itself is not a channel
// count.
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// ParameterInfo flags
inline constexpr int32 kNoFlags = 0;
inline constexpr int32 kCanAutomate = 1 << 0;
inline constexpr int32 kIsReadOnly = 1 << 1;
inline constexpr int32 kIsWrapAround = 1 << 2;
inline constexpr int32 kIsList = 1 << 3;
inline constexpr int32 kIsHidden = 1 << 4;
// The flags jump from bit 4 to bits 15 and 16, so kIsProgramChange is 32768 and kIsBypass is
// 65536. A 16-bit variable would lose the bypass flag.
inline constexpr int32 kIsProgramChange = 1 << 15;
inline constexpr int32 kIsBypass = 1 << 16;

// IComponentHandler::restartComponent flags
inline constexpr int32 kReloadComponent = 1 << 0;
// Several changes can be reported in one call: kIoChanged | kLatencyChanged is 2 | 8 = 10. A
// receiver has to test each bit rather than compare the whole value.
inline constexpr int32 kIoChanged = 1 << 1;
inline constexpr int32 kParamValuesChanged = 1 << 2;
inline constexpr int32 kLatencyChanged = 1 << 3;
inline constexpr int32 kParamTitlesChanged = 1 << 4;
inline constexpr int32 kMidiCCAssignmentChanged = 1 << 5;
inline constexpr int32 kNoteExpressionChanged = 1 << 6;
inline constexpr int32 kIoTitlesChanged = 1 << 7;
inline constexpr int32 kPrefetchableSupportChanged = 1 << 8;
inline constexpr int32 kRoutingInfoChanged = 1 << 9;

// Parameters, MIDI controllers, units and program lists
inline constexpr ParamID kNoParamId = 0xFFFFFFFF;
// A count, so valid controller numbers run from 0 to 129. MIDI's own controllers take 0 to 127,
// and two further numbers follow them, so a lookup table with 128 entries is too short.
inline constexpr int32 kCountCtrlNumber = 130;
// Zero is a real unit, the root, and the "none" values for parents and program lists are -1. A
// zero-filled UnitInfo therefore names the root as its own parent and refers to program list 0.
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
// Passed as programIndex to IUnitHandler::notifyProgramListChange, it reports that the whole list
// changed rather than a single program.
inline constexpr int32 kAllProgramInvalid = -1;

// IBStream seek modes
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;

// ProcessContext state bits
inline constexpr uint32 kPlaying = 1 << 1;
// The first group of state bits, playing, cycle active and recording, tells what the transport is
// doing. The bits from 8 on tell which fields of ProcessContext hold usable values.
inline constexpr uint32 kCycleActive = 1 << 2;
inline constexpr uint32 kRecording = 1 << 3;
inline constexpr uint32 kSystemTimeValid = 1 << 8;
inline constexpr uint32 kProjectTimeMusicValid = 1 << 9;
inline constexpr uint32 kTempoValid = 1 << 10;
inline constexpr uint32 kBarPositionValid = 1 << 11;
// One bit can cover several fields: this one covers cycleStartMusic and cycleEndMusic, and
// kTimeSigValid covers both halves of the time signature. It is separate from kCycleActive, since
// cycle positions can be known while looping is off.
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
// The value is the largest a uint16 can hold, far from the consecutive types above, so an array
// indexed by event type needs a separate case for it.
inline constexpr uint16 kLegacyMIDICCOutEvent = 65535;
inline constexpr uint16 kIsLive = 1 << 0;
// This belongs in DataEvent::type, not in Event::type, where 0 means a note-on. A SysEx event has
// Event::type kDataEvent and data.type kMidiSysEx.
inline constexpr uint32 kMidiSysEx = 0;

// Plug views
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
inline constexpr const char* kEditorViewType = "editor";

// Key modifiers of IPlugView::onKeyDown and onKeyUp
inline constexpr int16 kShiftKey = 1 << 0;
// Modifiers are bits and may be combined, for example kShiftKey | kControlKey = 9. The key codes
// that follow are plain numbers and must not be combined.
inline constexpr int16 kAlternateKey = 1 << 1;
inline constexpr int16 kCommandKey = 1 << 2;
inline constexpr int16 kControlKey = 1 << 3;

// Virtual key codes of IPlugView::onKeyDown and onKeyUp
inline constexpr int16 kKeyBack = 1;
inline constexpr int16 kKeyTab = 2;
inline constexpr int16 kKeyClear = 3;
inline constexpr int16 kKeyReturn = 4;
inline constexpr int16 kKeyPause = 5;
inline constexpr int16 kKeyEscape = 6;
inline constexpr int16 kKeySpace = 7;
inline constexpr int16 kKeyNext = 8;
inline constexpr int16 kKeyEnd = 9;
inline constexpr int16 kKeyHome = 10;
inline constexpr int16 kKeyLeft = 11;
inline constexpr int16 kKeyUp = 12;
inline constexpr int16 kKeyRight = 13;
inline constexpr int16 kKeyDown = 14;
inline constexpr int16 kKeyPageUp = 15;
inline constexpr int16 kKeyPageDown = 16;
inline constexpr int16 kKeySelect = 17;
inline constexpr int16 kKeyPrint = 18;
inline constexpr int16 kKeyEnter = 19;
inline constexpr int16 kKeySnapshot = 20;
inline constexpr int16 kKeyInsert = 21;
inline constexpr int16 kKeyDelete = 22;
inline constexpr int16 kKeyHelp = 23;
inline constexpr int16 kKeyNumpad0 = 24;  // through kKeyNumpad0 + 9
// The ten numeric keypad digits occupy 24 to 33, which makes 34 the next free code. Digit n is
// kKeyNumpad0 + n, so keypad 7 is 31.
inline constexpr int16 kKeyMultiply = 34;
inline constexpr int16 kKeyAdd = 35;
inline constexpr int16 kKeySeparator = 36;
inline constexpr int16 kKeySubtract = 37;
inline constexpr int16 kKeyDecimal = 38;
inline constexpr int16 kKeyDivide = 39;
// Function key n is kKeyF1 + n - 1, so F12 is 51 and F24 is 63.
inline constexpr int16 kKeyF1 = 40;  // through kKeyF1 + 23 (F24)

// ---------------------------------------------------------------------------------------------
// Records

struct PFactoryInfo {
  char8 vendor[kFactoryNameSize];
  char8 url[kFactoryURLSize];
  char8 email[kFactoryEmailSize];
  int32 flags;
};

struct PClassInfo {
  // Sixteen raw bytes, not text: they may contain zeros and have no terminator, so copy and
  // compare them with a fixed length of 16.
  TUID cid;
  int32 cardinality;
  char8 category[kClassCategorySize];
  char8 name[kClassNameSize];
};

// The first four fields match PClassInfo in type and order and take 116 bytes. The flags,
// subcategories and three 64-byte strings add 4 + 128 + 192, which gives 440.
struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[kClassCategorySize];
  char8 name[kClassNameSize];
  uint32 classFlags;
  char8 subCategories[kClassSubCategoriesSize];
  char8 vendor[kClassVendorSize];
  char8 version[kClassVersionSize];
  char8 sdkVersion[kClassVersionSize];
};

// Only name, vendor, version and sdkVersion are widened to char16; category and subCategories stay
// 8-bit. The offsets after name therefore differ from PClassInfo2, and one record cannot be read
// as the other.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[kClassCategorySize];
  char16 name[kClassNameSize];
  uint32 classFlags;
  char8 subCategories[kClassSubCategoriesSize];
  char16 vendor[kClassVendorSize];
  char16 version[kClassVersionSize];
  char16 sdkVersion[kClassVersionSize];
};

struct BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  // String128 is 128 UTF-16 units, or 256 bytes, including the terminator, which leaves room for
  // 127 units of text. A character outside the basic plane takes two units, and cutting between
  // them leaves half a character.
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

struct ParameterInfo {
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // Counts the steps between values, not the values: 0 means continuous, 1 is a switch, and n
  // gives n + 1 values. With 3 steps the normalized values are 0, 1/3, 2/3 and 1.
  int32 stepCount;
  // The ID, three 256-byte strings and stepCount end at byte 776, a multiple of 8, so this double
  // needs no padding before it.
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};

// Width is right - left and height is bottom - top, so right and bottom lie just past the last
// pixel.
struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  // Three int32 fields end at byte 12, so natural alignment leaves 4 bytes unused and puts this
  // double at 16. Packing the record would move it to 12 and hosts would read the wrong value.
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  // One bit for each channel, with channel 0 in bit 0: a stereo bus that is silent on both sides
  // has the value 3. The buffers are still expected to contain zeros where a bit is set.
  uint64 silenceFlags;
  // Both members share one pointer, and nothing in this record tells which is meant.
  // ProcessData::symbolicSampleSize decides; the wrong choice would read floats as doubles and run
  // past the end of the buffers.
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

// Check the matching bit in state before using an optional field. The sampleRate and
// projectTimeSamples fields have no such bit. Positions named Music are in quarter notes, and
// those named Samples are in samples. The last field ends at byte 108, and alignment to 8 rounds
// the size up to 112.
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

// Here velocity comes before noteId and tuning last, whereas NoteOnEvent has tuning before
// velocity. The float at offset 4 is thus a velocity here and a tuning there, so the two records
// must be filled field by field and not copied over each other.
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
  // Copying the record copies just this pointer. Whoever keeps the event longer than its source
  // must copy the size bytes too.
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

// At 24 bytes this is the largest member of the Event union: three 4-byte fields, 4 bytes of
// padding and an 8-byte pointer. It therefore sets the size of every Event.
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

// The channel is an int8 here, while the note events use int16. The controller number is unsigned
// so that numbers from 128 up, which are within kCountCtrlNumber, stay positive.
struct LegacyMIDICCOutEvent {
  uint8 controlNumber;
  int8 channel;
  int8 value;
  int8 value2;
};

// The fields before the union take 20 bytes, and alignment moves the union to byte 24. With its
// 24-byte largest member, the total is 48.
struct Event {
  int32 busIndex;
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  // The type field selects the one member that may be read. An event of an unknown type can be
  // skipped but its payload cannot be interpreted.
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

struct IParameterChanges;
struct IEventList;

// Five int32 fields take 20 bytes, 4 bytes of padding follow, and seven pointers bring the size to
// 80. All of it is lent by the caller for one process call, so none of the pointers may be kept
// afterwards.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  // The first element of an array of numInputs buses, each with its own channel count and channel
  // pointers. The outputs pointer works the same way with numOutputs.
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  // A host may leave this null, so test the pointer before looking at the state bits inside.
  ProcessContext* processContext;
};

// The sizes hosts were built with on x86-64 Linux.
static_assert(sizeof(PFactoryInfo) == 452 && sizeof(PClassInfo) == 116);
// Sizes catch a lost field, a wrong array length or changed packing, but not two fields of equal
// size in the wrong order. The event payloads are covered only through Event, whose size shows
// just the largest of them, so changes to the smaller ones can go unnoticed here.
static_assert(sizeof(PClassInfo2) == 440 && sizeof(PClassInfoW) == 696);
static_assert(sizeof(BusInfo) == 276 && sizeof(RoutingInfo) == 12);
static_assert(sizeof(ParameterInfo) == 792 && sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264);
static_assert(sizeof(ViewRect) == 16 && sizeof(ProcessSetup) == 24 && sizeof(AudioBusBuffers) == 24);
static_assert(sizeof(ProcessContext) == 112 && sizeof(Event) == 48 && sizeof(ProcessData) == 80);

// ---------------------------------------------------------------------------------------------
// Interfaces. Each object is {table pointer, ...}; tables list the methods in interface order,
// inherited ones first.

struct FUnknown;
struct IPluginBase;
struct IPluginFactory;
struct IPluginFactory2;
struct IPluginFactory3;
struct IComponent;
struct IAudioProcessor;
struct IEditController;
struct IUnitInfo;
struct IMidiMapping;
struct IPlugView;
struct IPlugViewContentScaleSupport;
struct ITimerHandler;
struct IEventHandler;
struct IComponentHandler;
struct IComponentHandler2;
struct IUnitHandler;
struct IPlugFrame;
struct IRunLoop;
struct IParamValueQueue;
struct IBStream;

// Each table below starts with these three slots, at bytes 0, 8 and 16. That lets any interface
// pointer be used as an FUnknown* for reference counting and for asking for other interfaces.
struct FUnknownVtbl {
  // On success *obj receives a pointer that already carries a reference, which the caller must
  // release. The result may be a different address from self, since each interface on an object
  // can have its own table pointer.
  tresult (*queryInterface)(FUnknown* self, const TUID iid, void** obj);
  uint32 (*addRef)(FUnknown* self);
  uint32 (*release)(FUnknown* self);
};
// The table pointer must stay at offset 0. An implementation can put its own state after it and
// convert self back to its own type, because the other side looks at nothing but the first 8
// bytes.
struct FUnknown {
  const FUnknownVtbl* lpVtbl;
};

struct IPluginBaseVtbl {
  tresult (*queryInterface)(IPluginBase* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPluginBase* self);
  uint32 (*release)(IPluginBase* self);
  // Comes before other use of the object, and terminate ends what it began. The context is the
  // host's object, from which host interfaces are requested through queryInterface.
  tresult (*initialize)(IPluginBase* self, FUnknown* context);
  tresult (*terminate)(IPluginBase* self);
};
struct IPluginBase {
  const IPluginBaseVtbl* lpVtbl;
};

struct IPluginFactoryVtbl {
  tresult (*queryInterface)(IPluginFactory* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPluginFactory* self);
  uint32 (*release)(IPluginFactory* self);
  tresult (*getFactoryInfo)(IPluginFactory* self, PFactoryInfo* info);
  int32 (*countClasses)(IPluginFactory* self);
  tresult (*getClassInfo)(IPluginFactory* self, int32 index, PClassInfo* info);
  // Although typed as strings, cid and iid point at 16 raw ID bytes. Printing them or measuring
  // them with strlen can stop early or run past the end. The new object is returned through obj
  // with a reference for the caller.
  tresult (*createInstance)(IPluginFactory* self, FIDString cid, FIDString iid, void** obj);
};
struct IPluginFactory {
  const IPluginFactoryVtbl* lpVtbl;
};

struct IPluginFactory2Vtbl {
  tresult (*queryInterface)(IPluginFactory2* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPluginFactory2* self);
  uint32 (*release)(IPluginFactory2* self);
  tresult (*getFactoryInfo)(IPluginFactory2* self, PFactoryInfo* info);
  int32 (*countClasses)(IPluginFactory2* self);
  tresult (*getClassInfo)(IPluginFactory2* self, int32 index, PClassInfo* info);
  tresult (*createInstance)(IPluginFactory2* self, FIDString cid, FIDString iid, void** obj);
  // Takes slot 7, straight after the slots of IPluginFactoryVtbl, so callers that know only the
  // older interface can use this table unchanged.
  tresult (*getClassInfo2)(IPluginFactory2* self, int32 index, PClassInfo2* info);
};
struct IPluginFactory2 {
  const IPluginFactory2Vtbl* lpVtbl;
};

// Each factory table extends the one before it, so one table of this shape answers all three.
struct IPluginFactory3Vtbl {
  tresult (*queryInterface)(IPluginFactory3* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPluginFactory3* self);
  uint32 (*release)(IPluginFactory3* self);
  tresult (*getFactoryInfo)(IPluginFactory3* self, PFactoryInfo* info);
  int32 (*countClasses)(IPluginFactory3* self);
  tresult (*getClassInfo)(IPluginFactory3* self, int32 index, PClassInfo* info);
  tresult (*createInstance)(IPluginFactory3* self, FIDString cid, FIDString iid, void** obj);
  tresult (*getClassInfo2)(IPluginFactory3* self, int32 index, PClassInfo2* info);
  tresult (*getClassInfoUnicode)(IPluginFactory3* self, int32 index, PClassInfoW* info);
  // The last slot of the longest factory table. Call it only through a pointer obtained for
  // IPluginFactory3IID, because a shorter table ends before this slot.
  tresult (*setHostContext)(IPluginFactory3* self, FUnknown* context);
};
struct IPluginFactory3 {
  const IPluginFactory3Vtbl* lpVtbl;
};

// The first five slots match IPluginBaseVtbl, so an IComponent pointer can also serve where an
// IPluginBase is asked for. The component's own methods start at slot 5.
struct IComponentVtbl {
  tresult (*queryInterface)(IComponent* self, const TUID iid, void** obj);
  uint32 (*addRef)(IComponent* self);
  uint32 (*release)(IComponent* self);
  tresult (*initialize)(IComponent* self, FUnknown* context);
  tresult (*terminate)(IComponent* self);
  // As a parameter, classId is only a pointer, so sizeof(classId) is 8. Write all 16 bytes by
  // explicit length.
  tresult (*getControllerClassId)(IComponent* self, TUID classId);
  tresult (*setIoMode)(IComponent* self, IoMode mode);
  // Returns the count itself, not a result code, so an error code such as kInvalidArgument would
  // be taken for 2 buses. Answer 0 for a type or direction that has none.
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

// Continues from FUnknown and not from IPluginBase: slot 3 is setBusArrangements here but
// initialize in IComponentVtbl. Casting between the two would call the wrong function, so use
// queryInterface. An object that offers both needs a table pointer for each.
struct IAudioProcessorVtbl {
  tresult (*queryInterface)(IAudioProcessor* self, const TUID iid, void** obj);
  uint32 (*addRef)(IAudioProcessor* self);
  uint32 (*release)(IAudioProcessor* self);
  tresult (*setBusArrangements)(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                SpeakerArrangement* outputs, int32 numOuts);
  tresult (*getBusArrangement)(IAudioProcessor* self, BusDirection dir, int32 index, SpeakerArrangement* arr);
  tresult (*canProcessSampleSize)(IAudioProcessor* self, int32 symbolicSampleSize);
  uint32 (*getLatencySamples)(IAudioProcessor* self);
  // Comes while the component is inactive. The usual order is setupProcessing,
  // IComponent::setActive with 1, setProcessing with 1, then process calls, and the reverse when
  // stopping. Blocks may hold up to maxSamplesPerBlock samples, so buffers can be allocated before
  // processing begins.
  tresult (*setupProcessing)(IAudioProcessor* self, ProcessSetup* setup);
  tresult (*setProcessing)(IAudioProcessor* self, TBool state);
  tresult (*process)(IAudioProcessor* self, ProcessData* data);
  uint32 (*getTailSamples)(IAudioProcessor* self);
};
struct IAudioProcessor {
  const IAudioProcessorVtbl* lpVtbl;
};

// Shares its first five slots with IPluginBaseVtbl, as IComponentVtbl does, but the two part at
// slot 5. An object that implements both still needs two separate table pointers.
struct IEditControllerVtbl {
  tresult (*queryInterface)(IEditController* self, const TUID iid, void** obj);
  uint32 (*addRef)(IEditController* self);
  uint32 (*release)(IEditController* self);
  tresult (*initialize)(IEditController* self, FUnknown* context);
  tresult (*terminate)(IEditController* self);
  // Receives the data that IComponent::getState wrote, so that the controller can bring its
  // parameter values into line. The setState and getState slots after it deal with the
  // controller's own data.
  tresult (*setComponentState)(IEditController* self, IBStream* state);
  tresult (*setState)(IEditController* self, IBStream* state);
  tresult (*getState)(IEditController* self, IBStream* state);
  int32 (*getParameterCount)(IEditController* self);
  // Takes a position from 0 to getParameterCount() - 1, while the methods below take the ParamID
  // found in the info record. IDs need not be consecutive or match positions.
  tresult (*getParameterInfo)(IEditController* self, int32 paramIndex, ParameterInfo* info);
  // No buffer length is passed. The caller provides room for a String128, so at most 128 units
  // including the terminator may be written.
  tresult (*getParamStringByValue)(IEditController* self, ParamID id, ParamValue valueNormalized, TChar* string);
  tresult (*getParamValueByString)(IEditController* self, ParamID id, TChar* string, ParamValue* valueNormalized);
  // The value is returned directly, which leaves no way to report an unknown ID. Normalized values
  // lie between 0 and 1; plain values use the parameter's own scale.
  ParamValue (*normalizedParamToPlain)(IEditController* self, ParamID id, ParamValue valueNormalized);
  ParamValue (*plainParamToNormalized)(IEditController* self, ParamID id, ParamValue plainValue);
  ParamValue (*getParamNormalized)(IEditController* self, ParamID id);
  tresult (*setParamNormalized)(IEditController* self, ParamID id, ParamValue value);
  tresult (*setComponentHandler)(IEditController* self, IComponentHandler* handler);
  // The returned view carries a reference that belongs to the caller, and null means there is no
  // such view. Compare name with kEditorViewType by content, since the pointers come from
  // different modules.
  IPlugView* (*createView)(IEditController* self, FIDString name);
};
struct IEditController {
  const IEditControllerVtbl* lpVtbl;
};

struct IUnitInfoVtbl {
  tresult (*queryInterface)(IUnitInfo* self, const TUID iid, void** obj);
  uint32 (*addRef)(IUnitInfo* self);
  uint32 (*release)(IUnitInfo* self);
  int32 (*getUnitCount)(IUnitInfo* self);
  tresult (*getUnitInfo)(IUnitInfo* self, int32 unitIndex, UnitInfo* info);
  int32 (*getProgramListCount)(IUnitInfo* self);
  // Goes by position in the set of lists, whereas getProgramName and the methods after it take the
  // ProgramListID from the record filled here. Confusing the two works only when the IDs happen to
  // equal the positions.
  tresult (*getProgramListInfo)(IUnitInfo* self, int32 listIndex, ProgramListInfo* info);
  tresult (*getProgramName)(IUnitInfo* self, ProgramListID listId, int32 programIndex, TChar* name);
  tresult (*getProgramInfo)(IUnitInfo* self, ProgramListID listId, int32 programIndex, CString attributeId,
                            TChar* attributeValue);
  tresult (*hasProgramPitchNames)(IUnitInfo* self, ProgramListID listId, int32 programIndex);
  tresult (*getProgramPitchName)(IUnitInfo* self, ProgramListID listId, int32 programIndex, int16 midiPitch,
                                 TChar* name);
  UnitID (*getSelectedUnit)(IUnitInfo* self);
  tresult (*selectUnit)(IUnitInfo* self, UnitID unitId);
  tresult (*getUnitByBus)(IUnitInfo* self, MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                          UnitID* unitId);
  // One integer serves as either a list ID or a unit ID, and the call itself does not tell which
  // was meant.
  tresult (*setUnitProgramData)(IUnitInfo* self, int32 listOrUnitId, int32 programIndex, IBStream* data);
};
struct IUnitInfo {
  const IUnitInfoVtbl* lpVtbl;
};

struct IMidiMappingVtbl {
  tresult (*queryInterface)(IMidiMapping* self, const TUID iid, void** obj);
  uint32 (*addRef)(IMidiMapping* self);
  uint32 (*release)(IMidiMapping* self);
  // The result code says whether an assignment exists. A caller should use *id only after
  // kResultTrue, as 0 can be a valid parameter ID.
  tresult (*getMidiControllerAssignment)(IMidiMapping* self, int32 busIndex, int16 channel,
                                         CtrlNumber midiControllerNumber, ParamID* id);
};
struct IMidiMapping {
  const IMidiMappingVtbl* lpVtbl;
};

struct IPlugViewVtbl {
  tresult (*queryInterface)(IPlugView* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPlugView* self);
  uint32 (*release)(IPlugView* self);
  tresult (*isPlatformTypeSupported)(IPlugView* self, FIDString type);
  // For kPlatformTypeX11EmbedWindowID, parent carries the X11 window ID converted to a pointer.
  // Convert it back to an integer and never dereference it. A successful call is paired with
  // removed.
  tresult (*attached)(IPlugView* self, void* parent, FIDString type);
  tresult (*removed)(IPlugView* self);
  tresult (*onWheel)(IPlugView* self, float distance);
  tresult (*onKeyDown)(IPlugView* self, char16 key, int16 keyCode, int16 modifiers);
  tresult (*onKeyUp)(IPlugView* self, char16 key, int16 keyCode, int16 modifiers);
  tresult (*getSize)(IPlugView* self, ViewRect* size);
  tresult (*onSize)(IPlugView* self, ViewRect* newSize);
  tresult (*onFocus)(IPlugView* self, TBool state);
  // On Linux the frame is also how a view reaches the host's event loop, by asking it for
  // IRunLoopIID. The view therefore needs it before it can register timers or descriptors.
  tresult (*setFrame)(IPlugView* self, IPlugFrame* frame);
  tresult (*canResize)(IPlugView* self);
  // May adjust *rect in place to the nearest size the view accepts, so the caller should read the
  // rectangle again after the call.
  tresult (*checkSizeConstraint)(IPlugView* self, ViewRect* rect);
};
struct IPlugView {
  const IPlugViewVtbl* lpVtbl;
};

struct IPlugViewContentScaleSupportVtbl {
  tresult (*queryInterface)(IPlugViewContentScaleSupport* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPlugViewContentScaleSupport* self);
  uint32 (*release)(IPlugViewContentScaleSupport* self);
  // The factor is relative to normal size: 1.0 is 100 percent and 1.5 makes a 400-pixel width 600
  // pixels.
  tresult (*setContentScaleFactor)(IPlugViewContentScaleSupport* self, ScaleFactor factor);
};
struct IPlugViewContentScaleSupport {
  const IPlugViewContentScaleSupportVtbl* lpVtbl;
};

struct ITimerHandlerVtbl {
  tresult (*queryInterface)(ITimerHandler* self, const TUID iid, void** obj);
  uint32 (*addRef)(ITimerHandler* self);
  uint32 (*release)(ITimerHandler* self);
  void (*onTimer)(ITimerHandler* self);
};
struct ITimerHandler {
  const ITimerHandlerVtbl* lpVtbl;
};

struct IEventHandlerVtbl {
  tresult (*queryInterface)(IEventHandler* self, const TUID iid, void** obj);
  uint32 (*addRef)(IEventHandler* self);
  uint32 (*release)(IEventHandler* self);
  // Receives the descriptor that became ready, so one handler can tell several registered
  // descriptors apart. There is no result code through which to report a failure.
  void (*onFDIsSet)(IEventHandler* self, FileDescriptor fd);
};
struct IEventHandler {
  const IEventHandlerVtbl* lpVtbl;
};

// Host side

struct IComponentHandlerVtbl {
  tresult (*queryInterface)(IComponentHandler* self, const TUID iid, void** obj);
  uint32 (*addRef)(IComponentHandler* self);
  uint32 (*release)(IComponentHandler* self);
  tresult (*beginEdit)(IComponentHandler* self, ParamID id);
  // Belongs between beginEdit and endEdit for the same ID, so that the host can record one gesture
  // as a whole. The value is normalized, not plain.
  tresult (*performEdit)(IComponentHandler* self, ParamID id, ParamValue valueNormalized);
  tresult (*endEdit)(IComponentHandler* self, ParamID id);
  tresult (*restartComponent)(IComponentHandler* self, int32 flags);
};
struct IComponentHandler {
  const IComponentHandlerVtbl* lpVtbl;
};

// Despite its name this does not extend IComponentHandlerVtbl: slot 3 is setDirty here and
// beginEdit there. It must be obtained through queryInterface, unlike the factory tables, where
// the longer one contains the shorter.
struct IComponentHandler2Vtbl {
  tresult (*queryInterface)(IComponentHandler2* self, const TUID iid, void** obj);
  uint32 (*addRef)(IComponentHandler2* self);
  uint32 (*release)(IComponentHandler2* self);
  tresult (*setDirty)(IComponentHandler2* self, TBool state);
  tresult (*requestOpenEditor)(IComponentHandler2* self, FIDString name);
  tresult (*startGroupEdit)(IComponentHandler2* self);
  // Closes the group opened by startGroupEdit. Leaving it out would keep later edits inside the
  // same group.
  tresult (*finishGroupEdit)(IComponentHandler2* self);
};
struct IComponentHandler2 {
  const IComponentHandler2Vtbl* lpVtbl;
};

struct IUnitHandlerVtbl {
  tresult (*queryInterface)(IUnitHandler* self, const TUID iid, void** obj);
  uint32 (*addRef)(IUnitHandler* self);
  uint32 (*release)(IUnitHandler* self);
  tresult (*notifyUnitSelection)(IUnitHandler* self, UnitID unitId);
  tresult (*notifyProgramListChange)(IUnitHandler* self, ProgramListID listId, int32 programIndex);
};
struct IUnitHandler {
  const IUnitHandlerVtbl* lpVtbl;
};

struct IPlugFrameVtbl {
  tresult (*queryInterface)(IPlugFrame* self, const TUID iid, void** obj);
  uint32 (*addRef)(IPlugFrame* self);
  uint32 (*release)(IPlugFrame* self);
  // A request from the view to the host. The host resizes its window and passes the accepted size
  // back through IPlugView::onSize, which can happen before this call returns.
  tresult (*resizeView)(IPlugFrame* self, IPlugView* view, ViewRect* newSize);
};
struct IPlugFrame {
  const IPlugFrameVtbl* lpVtbl;
};

struct IRunLoopVtbl {
  tresult (*queryInterface)(IRunLoop* self, const TUID iid, void** obj);
  uint32 (*addRef)(IRunLoop* self);
  uint32 (*release)(IRunLoop* self);
  tresult (*registerEventHandler)(IRunLoop* self, IEventHandler* handler, FileDescriptor fd);
  // Identifies the registration by the handler pointer alone, without a descriptor, so pass the
  // same pointer that was registered. Unregister before destroying the handler, or the loop may
  // call into freed memory.
  tresult (*unregisterEventHandler)(IRunLoop* self, IEventHandler* handler);
  tresult (*registerTimer)(IRunLoop* self, ITimerHandler* handler, TimerInterval milliseconds);
  tresult (*unregisterTimer)(IRunLoop* self, ITimerHandler* handler);
};
struct IRunLoop {
  const IRunLoopVtbl* lpVtbl;
};

struct IParamValueQueueVtbl {
  tresult (*queryInterface)(IParamValueQueue* self, const TUID iid, void** obj);
  uint32 (*addRef)(IParamValueQueue* self);
  uint32 (*release)(IParamValueQueue* self);
  ParamID (*getParameterId)(IParamValueQueue* self);
  int32 (*getPointCount)(IParamValueQueue* self);
  tresult (*getPoint)(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value);
  // The sampleOffset counts from the start of the current block, and *index receives the position
  // at which the point was placed. Points are kept in order of offset.
  tresult (*addPoint)(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index);
};
struct IParamValueQueue {
  const IParamValueQueueVtbl* lpVtbl;
};

struct IParameterChangesVtbl {
  tresult (*queryInterface)(IParameterChanges* self, const TUID iid, void** obj);
  uint32 (*addRef)(IParameterChanges* self);
  uint32 (*release)(IParameterChanges* self);
  int32 (*getParameterCount)(IParameterChanges* self);
  // The queue belongs to the change list and is returned without an added reference, so the caller
  // must neither release it nor keep it after the block.
  IParamValueQueue* (*getParameterData)(IParameterChanges* self, int32 index);
  // The ID is passed by address because the C++ interface takes it by reference, and the x86-64
  // Linux convention passes a reference as a pointer. Passing the ID by value would make the host
  // read memory at that number.
  IParamValueQueue* (*addParameterData)(IParameterChanges* self, const ParamID* id, int32* index);
};
struct IParameterChanges {
  const IParameterChangesVtbl* lpVtbl;
};

struct IEventListVtbl {
  tresult (*queryInterface)(IEventList* self, const TUID iid, void** obj);
  uint32 (*addRef)(IEventList* self);
  uint32 (*release)(IEventList* self);
  int32 (*getEventCount)(IEventList* self);
  // Fills the caller's record. Text and data pointers inside it still refer to memory of the
  // event's sender, so copy what they point at if it is needed after the block.
  tresult (*getEvent)(IEventList* self, int32 index, Event* e);
  tresult (*addEvent)(IEventList* self, Event* e);
};
struct IEventList {
  const IEventListVtbl* lpVtbl;
};

struct IBStreamVtbl {
  tresult (*queryInterface)(IBStream* self, const TUID iid, void** obj);
  uint32 (*addRef)(IBStream* self);
  uint32 (*release)(IBStream* self);
  // A short read is possible, so compare *numBytesRead with the amount requested, and continue or
  // stop accordingly, rather than relying on the result code alone.
  tresult (*read)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead);
  // The buffer is only read from, but its type is not const, so a caller with constant data needs
  // a const_cast.
  tresult (*write)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten);
  // The mode picks the origin: with kIBSeekEnd, a pos of -4 means four bytes before the end. The
  // new absolute position is returned through result.
  tresult (*seek)(IBStream* self, int64 pos, int32 mode, int64* result);
  tresult (*tell)(IBStream* self, int64* pos);
};
struct IBStream {
  const IBStreamVtbl* lpVtbl;
};

// ---------------------------------------------------------------------------------------------
// Module exports

using ModuleEntryFunc = bool (*)(void* sharedLibraryHandle);
using ModuleExitFunc = bool (*)();
using GetFactoryProc = IPluginFactory* (*)();

}  // namespace nuvrel::abi
