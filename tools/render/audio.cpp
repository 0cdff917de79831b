#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numbers>

#include "framework/text/text.h"
#include "tools/render/render.h"

namespace nuvrel::render {

namespace {

std::string lowerExtension(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

struct FileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using File = std::unique_ptr<SNDFILE, FileCloser>;

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A linear fade in over attack and out over release at both ends of a note of length len.
double gate(double t, double len, double attack, double release) {
  if (t < 0 || t >= len) return 0;
  double g = 1;
  if (t < attack) g = t / attack;
  if (len - t < release) g = std::min(g, (len - t) / release);
  return g;
}

// Band-limited: only harmonics below Nyquist, so the phrase sounds the same at every rate.
double additive(double hz, double t, double rate, int harmonics, double phase) {
  double s = 0;
  for (int k = 1; k <= harmonics && hz * k < rate * 0.45; ++k) {
    s += std::sin(2 * std::numbers::pi * hz * k * t + phase * k) / k;
  }
  return s;
}

double toDb(double v) {
  return v > 0 ? 20 * std::log10(v) : -std::numeric_limits<double>::infinity();
}

}  // namespace

Result<Audio> ReadAudio(const std::string& path) {
  SF_INFO info{};
  File f(sf_open(path.c_str(), SFM_READ, &info));
  if (!f) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      return errors::Fail(errors::New(text::Sprintf("render: read %s: no such file", path.c_str())));
    }
    return errors::Fail(errors::New(text::Sprintf("render: read %s: %s", path.c_str(), sf_strerror(nullptr))));
  }
  if (info.channels < 1) {
    return errors::Fail(errors::New(text::Sprintf("render: read %s: no channels", path.c_str())));
  }
  std::vector<float> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(f.get(), interleaved.data(), info.frames);
  if (got != info.frames) {
    return errors::Fail(errors::New(text::Sprintf("render: read %s: %s", path.c_str(), sf_strerror(f.get()))));
  }
  Audio a;
  a.rate = info.samplerate;
  const auto channels = static_cast<size_t>(info.channels);
  a.channels.assign(channels, std::vector<float>(static_cast<size_t>(got)));
  for (size_t n = 0; n < static_cast<size_t>(got); ++n) {
    for (size_t c = 0; c < channels; ++c) a.channels[c][n] = interleaved[n * channels + c];
  }
  return a;
}

namespace {

// 0 for an unknown extension.
int formatOf(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext == "wav") return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  if (ext == "aif" || ext == "aiff") return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
  if (ext == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  return 0;
}

}  // namespace

Error CheckOutputType(const std::string& path) {
  if (formatOf(path) != 0) return {};
  return errors::New(
      text::Sprintf("render: write %s: unknown file type (use .wav, .flac, .aif or .aiff)", path.c_str()));
}

Error WriteAudio(const std::string& path, const Audio& audio) {
  if (auto err = CheckOutputType(path)) return err;
  const int format = formatOf(path);
  if (!(audio.rate >= 1 && audio.rate <= 4000000 && audio.rate == std::floor(audio.rate))) {
    return errors::New(text::Sprintf("render: write %s: the sample rate %s Hz is not a whole number of Hz",
                                     path.c_str(), text::FormatFloat(audio.rate).c_str()));
  }
  if (audio.channels.empty()) {
    return errors::New(text::Sprintf("render: write %s: no channels", path.c_str()));
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.rate);
  info.channels = static_cast<int>(audio.channels.size());
  info.format = format;
  File f(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!f) {
    return errors::New(text::Sprintf("render: write %s: %s", path.c_str(), sf_strerror(nullptr)));
  }
  // Integer formats wrap around on overs unless told to clip.
  sf_command(f.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The peak chunk of float files holds the time of writing, which would make two renders of one
  // sound differ as files.
  sf_command(f.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  const size_t frames = audio.Frames();
  const size_t channels = audio.channels.size();
  std::vector<float> interleaved(frames * channels);
  for (size_t n = 0; n < frames; ++n) {
    for (size_t c = 0; c < channels; ++c) interleaved[n * channels + c] = audio.channels[c][n];
  }
  if (sf_writef_float(f.get(), interleaved.data(), static_cast<sf_count_t>(frames)) !=
      static_cast<sf_count_t>(frames)) {
    return errors::New(text::Sprintf("render: write %s: %s", path.c_str(), sf_strerror(f.get())));
  }
  SNDFILE* raw = f.release();
  if (sf_close(raw) != 0) {
    return errors::New(text::Sprintf("render: write %s: closing failed", path.c_str()));
  }
  return {};
}

Audio DemoPhrase(double rate, double seconds) {
  struct Chord {
    int bass;
    int notes[3];
  };
  // Am, F, C, G with close voice leading.
  static constexpr Chord chords[] = {{33, {57, 60, 64}}, {29, {57, 60, 65}}, {36, {55, 60, 64}}, {31, {55, 59, 62}}};
  // Bass steps per chord: root, root, octave, root on eighth notes.
  static constexpr int bassPattern[] = {0, 0, 12, 0, 0, 12, 0, 7};

  const auto frames = static_cast<size_t>(std::max(0.0, std::round(seconds * rate)));
  Audio a;
  a.rate = rate;
  a.channels.assign(2, std::vector<float>(frames));
  std::vector<double> mix[2] = {std::vector<double>(frames), std::vector<double>(frames)};
  if (frames == 0) return a;

  const double chordLen = seconds / 4;
  const double stepLen = chordLen / 8;
  for (size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    const auto ci = std::min<size_t>(3, static_cast<size_t>(t / chordLen));
    const Chord& chord = chords[ci];
    const double tc = t - static_cast<double>(ci) * chordLen;

    const auto step = std::min<size_t>(7, static_cast<size_t>(tc / stepLen));
    const double ts = tc - static_cast<double>(step) * stepLen;
    const double bassHz = midiHz(chord.bass + bassPattern[step]);
    const double bass = 0.3 * std::exp(-ts / 0.12) * gate(ts, stepLen, 0.004, 0.01) *
                        additive(bassHz, ts, rate, 24, 0);

    double pad[2] = {0, 0};
    // Stabs on the off-beats over a softer held pad.
    const double stab = 0.5 + 0.5 * std::exp(-std::fmod(tc + stepLen, 2 * stepLen) / 0.08);
    const double held = gate(tc, chordLen, 0.02, 0.05) * stab;
    for (int v = 0; v < 3; ++v) {
      const double hz = midiHz(chord.notes[v]);
      // A slight detune between the sides widens the chords.
      pad[0] += 0.07 * held * additive(hz * 0.999, t, rate, 5, 0.3 * v);
      pad[1] += 0.07 * held * additive(hz * 1.001, t, rate, 5, 0.7 * v);
    }
    mix[0][n] = bass + pad[0];
    mix[1][n] = bass + pad[1];
  }
  double peak = 0;
  for (auto& ch : mix) {
    for (double v : ch) peak = std::max(peak, std::abs(v));
  }
  const double gain = peak > 0 ? 0.5 / peak : 1;  // -6 dBFS
  for (size_t c = 0; c < 2; ++c) {
    for (size_t n = 0; n < frames; ++n) a.channels[c][n] = static_cast<float>(mix[c][n] * gain);
  }
  return a;
}

std::optional<size_t> FirstDifference(const Audio& a, const Audio& b) {
  if (a.channels.size() != b.channels.size() || a.Frames() != b.Frames()) return 0;
  for (size_t n = 0; n < a.Frames(); ++n) {
    for (size_t c = 0; c < a.channels.size(); ++c) {
      if (std::memcmp(&a.channels[c][n], &b.channels[c][n], sizeof(float)) != 0) return n;
    }
  }
  return std::nullopt;
}

Level Measure(const Audio& audio) {
  double peak = 0;
  double sum = 0;
  size_t count = 0;
  for (const auto& ch : audio.channels) {
    for (float v : ch) {
      peak = std::max(peak, static_cast<double>(std::abs(v)));
      sum += static_cast<double>(v) * v;
    }
    count += ch.size();
  }
  return Level{toDb(peak), toDb(count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0)};
}

}  // namespace nuvrel::render
