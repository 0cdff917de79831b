#include "framework/state/manager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/text/text.h"

namespace nuvrel::state {

using errors::Error;

const Error ErrNilRegistry = errors::New("state manager requires a parameter registry");
const Error ErrInvalidFormat = errors::New("invalid state format");
const Error ErrUnsupportedVersion = errors::New("unsupported state version");
const Error ErrNoCustomLoader =
    errors::New("state contains custom data but no custom load function is registered");

namespace {

constexpr std::array<uint8_t, magicHeaderSize> magic = {'N', 'U', 'V', 'R', 'E', 'L'};
constexpr uint32_t minFormatVersion = 1;

Error invalidFormat(const std::string& detail) {
  return errors::WithCause(ErrInvalidFormat.Text() + ": " + detail, ErrInvalidFormat);
}

template <class T>
Error writeLE(Writer& w, T v) {
  static_assert(std::is_unsigned_v<T>);
  std::array<uint8_t, sizeof(T)> b;
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(v >> (8 * i));
  return w.Write(b);
}

template <class T>
errors::Result<T> readLE(Reader& r) {
  static_assert(std::is_unsigned_v<T>);
  std::array<uint8_t, sizeof(T)> b;
  if (Error err = ReadFull(r, b)) return errors::Fail(err);
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= T(b[i]) << (8 * i);
  return v;
}

// Reads and drops up to limit bytes; stops early and quietly at the end of the stream.
// Returns the number of bytes dropped.
errors::Result<uint64_t> discard(Reader& r, uint64_t limit) {
  std::array<uint8_t, 4096> buf;
  uint64_t done = 0;
  while (done < limit) {
    const size_t want = size_t(std::min<uint64_t>(buf.size(), limit - done));
    auto n = r.Read(std::span<uint8_t>(buf.data(), want));
    if (!n) return errors::Fail(n.error());
    if (*n == 0) break;
    done += std::min(*n, want);
  }
  return done;
}

constexpr uint64_t untilEnd = UINT64_MAX;

}  // namespace

Error Manager::Save(Writer& w) const {
  if (registry == nullptr) return ErrNilRegistry;
  const std::vector<param::Parameter*> params = registry->All();

  if (Error err = w.Write(magic)) return errors::Wrap("write state header", err);
  if (Error err = writeLE<uint32_t>(w, FormatVersion)) return errors::Wrap("write state version", err);
  if (params.size() >= size_t(1) << 31) {
    return invalidFormat(text::Sprintf("%zu parameters exceed the format limit", params.size()));
  }
  if (Error err = writeLE<uint32_t>(w, uint32_t(params.size()))) return errors::Wrap("write parameter count", err);

  for (const param::Parameter* p : params) {
    if (Error err = writeLE<uint32_t>(w, p->ID)) {
      return errors::Wrap(text::Sprintf("write parameter %u id", p->ID), err);
    }
    if (Error err = writeLE<uint64_t>(w, std::bit_cast<uint64_t>(p->GetNormalized()))) {
      return errors::Wrap(text::Sprintf("write parameter %u value", p->ID), err);
    }
  }

  if (!customSave) {
    if (Error err = writeLE<uint32_t>(w, 0)) return errors::Wrap("write custom state marker", err);
    return {};
  }
  MemoryWriter block;
  if (Error err = customSave(block)) return errors::Wrap("save custom state", err);
  // Load refuses a block past the limit, so writing one would lose the whole state.
  if (block.Bytes().size() > maxCustomStateSize) {
    return errors::Wrap("save custom state",
                        invalidFormat(text::Sprintf("custom state length %zu exceeds limit %llu", block.Bytes().size(),
                                                    static_cast<unsigned long long>(maxCustomStateSize))));
  }
  if (Error err = writeLE<uint32_t>(w, 1)) return errors::Wrap("write custom state marker", err);
  if (Error err = writeLE<uint64_t>(w, block.Bytes().size())) return errors::Wrap("write custom state length", err);
  if (Error err = w.Write(block.Bytes())) return errors::Wrap("write custom state", err);
  return {};
}

Error Manager::Load(Reader& r) const {
  if (registry == nullptr) return ErrNilRegistry;

  std::array<uint8_t, magicHeaderSize> header;
  if (Error err = ReadFull(r, header)) return errors::Wrap("read state header", err);
  if (header != magic) return invalidFormat("bad magic header");

  auto version = readLE<uint32_t>(r);
  if (!version) return errors::Wrap("read state version", version.error());
  if (*version < minFormatVersion || *version > FormatVersion) {
    return errors::WithCause(
        text::Sprintf("%s: %u (supported: %u..%u)", ErrUnsupportedVersion.Text().c_str(), *version,
                      minFormatVersion, FormatVersion),
        ErrUnsupportedVersion);
  }

  auto count = readLE<uint32_t>(r);
  if (!count) return errors::Wrap("read parameter count", count.error());
  const int32_t n = int32_t(*count);
  if (n < 0) return invalidFormat(text::Sprintf("negative parameter count %d", n));

  // Sized by the registry, never by the count the stream claims.
  std::vector<std::pair<param::Parameter*, double>> pending;
  pending.reserve(size_t(std::max(registry->Count(), int32_t(0))));
  for (int32_t i = 0; i < n; ++i) {
    auto id = readLE<uint32_t>(r);
    if (!id) return errors::Wrap("read parameter id", id.error());
    auto bits = readLE<uint64_t>(r);
    if (!bits) return errors::Wrap(text::Sprintf("read parameter %u value", *id), bits.error());
    if (param::Parameter* p = registry->Get(*id)) pending.emplace_back(p, std::bit_cast<double>(*bits));
  }

  Error custom = loadCustom(r, *version);
  if (custom && custom != ErrNoCustomLoader) return custom;

  for (const auto& [p, value] : pending) p->SetNormalized(value);
  return custom;
}

Error Manager::loadCustom(Reader& r, uint32_t version) const {
  auto marker = readLE<uint32_t>(r);
  if (!marker) return errors::Wrap("read custom state marker", marker.error());
  if (*marker == 0) return {};

  if (version < customStateFramedVersion) {
    if (customLoad) return errors::Wrap("load custom state", customLoad(r));
    if (auto skipped = discard(r, untilEnd); !skipped) return errors::Wrap("skip custom state", skipped.error());
    return ErrNoCustomLoader;
  }

  auto length = readLE<uint64_t>(r);
  if (!length) return errors::Wrap("read custom state length", length.error());
  if (*length > maxCustomStateSize) {
    return invalidFormat(text::Sprintf("custom state length %llu exceeds limit %llu",
                                       static_cast<unsigned long long>(*length),
                                       static_cast<unsigned long long>(maxCustomStateSize)));
  }

  if (customLoad) {
    // The loader sees the block only once all of it has arrived: a loader cannot undo what it
    // applied, so a stream cut inside its block must fail before the loader runs. The buffer
    // grows with the bytes that really arrive, never with the announced length alone.
    LimitedReader block(r, *length);
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    while (bytes.size() < *length) {
      auto n = block.Read(chunk);
      if (!n) return errors::Wrap("load custom state", n.error());
      if (*n == 0) break;
      bytes.insert(bytes.end(), chunk, chunk + *n);
    }
    if (bytes.size() < *length) return errors::Wrap("load custom state", ErrUnexpectedEOF);
    MemoryReader loaded(bytes);
    if (Error err = customLoad(loaded)) return errors::Wrap("load custom state", err);
    return {};
  }
  auto skipped = discard(r, *length);
  if (!skipped) return errors::Wrap("skip custom state", skipped.error());
  if (*skipped < *length) return errors::Wrap("skip custom state", ErrUnexpectedEOF);
  return ErrNoCustomLoader;
}

}  // namespace nuvrel::state
