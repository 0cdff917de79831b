#pragma once
// Host-visible parameters: a described plain range with a lock-free normalized value in 0..1.
#include <atomic>
#include <bit>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/errors/errors.h"

namespace nuvrel::param {

using errors::Error;

extern const Error ErrInvalidNumber;
extern const Error ErrUnknownOption;
extern const Error ErrNoOptions;
extern const Error ErrDuplicateID;
extern const Error ErrMissingName;
extern const Error ErrInvalidRange;
extern const Error ErrInvalidCurveFactor;
extern const Error ErrInvalidStepCount;

// Flag bits; equal to the host's parameter flags and passed to it unchanged.
inline constexpr uint32_t CanAutomate = 1;
inline constexpr uint32_t IsReadOnly = 2;
inline constexpr uint32_t IsWrapAround = 4;
inline constexpr uint32_t IsList = 8;
inline constexpr uint32_t IsHidden = 16;
inline constexpr uint32_t IsProgramChange = 0x8000;
inline constexpr uint32_t IsBypass = 0x10000;

using FormatFunc = std::function<std::string(double plain)>;
using ParseFunc = std::function<errors::Result<double>(const std::string& text)>;

class Parameter {
 public:
  uint32_t ID = 0;
  std::string Name;
  std::string ShortName;
  std::string Unit;
  double Min = 0;
  double Max = 1;
  double DefaultValue = 0;  // normalized
  int32_t StepCount = 0;    // 0 continuous; n > 0 means n + 1 values
  uint32_t Flags = CanAutomate;
  int32_t UnitID = 0;

  Parameter() = default;
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  double GetNormalized() const { return std::bit_cast<double>(value_.load(std::memory_order_acquire)); }
  double GetPlain() const { return Denormalize(GetNormalized()); }
  // Non-finite input is ignored; the rest is clamped to 0..1.
  void SetNormalized(double v);
  void SetPlain(double p);

  double Normalize(double plain) const;
  double Denormalize(double normalized) const;
  std::string FormatValue(double normalized) const;
  errors::Result<double> ParseValue(const std::string& text) const;

  double LogarithmicFactor() const { return logarithmicFactor_; }

 private:
  friend class Builder;

  std::atomic<uint64_t> value_{0};
  double logarithmicFactor_ = 0;
  double logarithmicScale_ = 0;
  FormatFunc formatFunc_;
  ParseFunc parseFunc_;
};

using ParameterPtr = std::shared_ptr<Parameter>;

struct ChoiceOption {
  double Value = 0;
  std::string Name;
  std::vector<std::string> Aliases;  // also accepted when parsing, compared trimmed and lowered
};

// Builders never abort: setters record errors and TryBuild reports them with the parameter.
class Builder {
 public:
  Builder& ShortName(std::string s);
  Builder& Range(double min, double max);
  Builder& Unit(std::string s);
  Builder& Steps(int32_t count);
  Builder& Default(double plain);
  Builder& Logarithmic(double factor);
  // Either function may be empty; an empty parse function clears an earlier one.
  Builder& Formatter(FormatFunc format, ParseFunc parse);
  Builder& AddFlags(uint32_t bits);
  Builder& UnitID(int32_t unit);
  // The parameter, with its live value at the default, and its validation error (if any).
  std::pair<ParameterPtr, Error> TryBuild();
  // The parameter even when it is invalid.
  ParameterPtr Build() { return TryBuild().first; }

 private:
  friend Builder New(uint32_t id, std::string name);
  friend Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);
  Error validate() const;

  ParameterPtr param_;
  double rawDefault_ = 0;
  std::vector<Error> errs_;
};

Builder New(uint32_t id, std::string name);
// A list parameter over options whose values step by 1 from the first to the last.
Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

// One plug-in instance's parameters in registration order. Lookups are lock-free and allocate
// nothing (the audio thread uses them): the contents are published as immutable snapshots, and
// every snapshot lives as long as the registry. Parameter pointers stay valid for the same time.
class Registry {
 public:
  Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Registers in order; stops at the first duplicate ID ("%w: %d"), keeping those before it.
  Error Add(std::initializer_list<ParameterPtr> params);
  Error Add(const std::vector<ParameterPtr>& params);
  template <class... Ps>
    requires(sizeof...(Ps) > 0 && (std::convertible_to<Ps, ParameterPtr> && ...))
  Error Add(Ps&&... params) {
    return Add(std::vector<ParameterPtr>{ParameterPtr(std::forward<Ps>(params))...});
  }

  std::pair<Parameter*, bool> GetOK(uint32_t id) const;
  Parameter* Get(uint32_t id) const { return GetOK(id).first; }
  // (0, false) for an unknown ID.
  std::pair<double, bool> GetNormalized(uint32_t id) const;
  // None outside 0..Count()-1.
  Parameter* GetByIndex(int32_t i) const;
  int32_t Count() const;
  // A new list; allocates, so not for the audio thread.
  std::vector<Parameter*> All() const;

 private:
  struct Snapshot {
    std::vector<std::pair<uint32_t, Parameter*>> byID;  // sorted by ID
    std::vector<Parameter*> order;
  };
  const Snapshot* current() const { return current_.load(std::memory_order_acquire); }

  std::atomic<const Snapshot*> current_;
  std::mutex mu_;  // serializes writers only
  std::vector<std::unique_ptr<const Snapshot>> snapshots_;
  std::vector<ParameterPtr> owned_;
};

std::shared_ptr<Registry> NewRegistry();

}  // namespace nuvrel::param
