#pragma once
// What differs between the three classes built on the one engine, as data: each plug-in and
// processor holds the record of its class and reads it, instead of testing an edition number.
#include <array>
#include <cstdint>

namespace tarnwick {

// Editions, in registration order: the class's index in the factory and in `editions`.
inline constexpr int archiveEditor = 0;         // "Tarnwick": editor, factory programs
inline constexpr int retainedHostControls = 1;  // "Tarnwick (Host Controls)": programs, no editor
inline constexpr int feldspanZIP = 2;           // "Feldspan": legacy filters and edited bits

// Control IDs, which are also the parameter IDs hosts see.
inline constexpr uint32_t frequencyID = 0;
inline constexpr uint32_t orderID = 1;
inline constexpr uint32_t lowDriveID = 2;
inline constexpr uint32_t highDriveID = 3;
inline constexpr int controlCount = 4;

// The signal path: Linkwitz-Riley cuts with the current saturator, or the legacy Butterworth
// cuts with their own saturator, mix order and rounding.
enum class cutKind : uint8_t { linkwitzRiley, legacyButterworth };

struct controlText {
  const char* name;
  const char* shortName;
  double defaultPlain;
};

struct edition {
  int number;
  const char* id;    // the class ID text
  const char* name;  // the class name hosts list
  const char* title;
  // The title lettered on the editor's plate, or none where the painted wordmark stands.
  const char* letteredTitle;
  bool editor;    // an editor of its own; without one, hosts show their generic controls
  bool programs;  // factory programs over a program bank, saved as the bank block
  cutKind cuts;
  double designRate;  // the cuts' fixed design rate; 0 designs them at the host's rate
  bool roundBands;    // band signals rounded to 32-bit float between the filter stages
  // Per-control edited bits, saved as the two-byte edit state: an untouched crossover counts as
  // 0 Hz and order 10, an untouched drive silences its band, an untouched crossover control
  // reads "0". A host change that moves a value, or any gesture in the editor, touches it.
  bool editedBits;
  uint32_t initialEdited;  // the bits of a fresh instance
  std::array<controlText, controlCount> controls;  // by control ID
};

inline constexpr std::array<edition, 3> editions{{
    {archiveEditor, "com.quillfen.tarnwick", "Tarnwick", "Tarnwick", nullptr, true, true, cutKind::linkwitzRiley, 0,
     true, false, 0,
     {{{"Frequency", "Freq.", 1000}, {"Order", "Order", 2}, {"Low Distortion", "LoDist", 10},
       {"High Distortion", "HiDist", 10}}}},
    {retainedHostControls, "com.quillfen.tarnwick-host-controls", "Tarnwick (Host Controls)", "Tarnwick", nullptr,
     false, true, cutKind::linkwitzRiley, 0, false, false, 0,
     {{{"Frequency", "Freq.", 1000}, {"Order", "Order", 2}, {"Low Distortion", "LoDist", 10},
       {"High Distortion", "HiDist", 10}}}},
    {feldspanZIP, "com.quillfen.feldspan", "Feldspan", "Feldspan", "FELDSPAN", true, false,
     cutKind::legacyButterworth, 44100, false, true, 12,
     {{{"Crossover Frequency", "Freq.", 20}, {"Crossover Order", "Crossover Order", 2},
       {"Low Distortion", "LoDist", 0}, {"High Distortion", "HiDist", 0}}}},
}};

// The record of edition number n; any other number is a programming error and faults.
const edition& editionOf(int n);

}  // namespace tarnwick
