#pragma once
// Host-visible parameters: a described plain range with a lock-free normalized value in 0..1.
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "pkg/errors/errors.h"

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

// Flag bits; equal to the host's parameter flags.
inline constexpr uint32_t CanAutomate = 1;
inline constexpr uint32_t IsReadOnly = 2;
inline constexpr uint32_t IsWrapAround = 4;
inline constexpr uint32_t IsList = 8;
inline constexpr uint32_t IsHidden = 16;
inline constexpr uint32_t IsProgramChange = 0x8000;
inline constexpr uint32_t IsBypass = 0x10000;

using FormatFunc = std::function<std::string(double plain)>;
using ParseFunc = std::function<errors::Result<double>(const std::string& text)>;

enum SmoothingType { LinearSmoothing = 0, ExponentialSmoothing = 1, LogarithmicSmoothing = 2 };

class Smoother {
 public:
  explicit Smoother(SmoothingType type = LinearSmoothing, double threshold = 0) : type_(type), threshold_(threshold) {}
  void SetTarget(double target);
  double Target() const { return target_.load(std::memory_order_relaxed); }
  bool Smoothing() const { return smoothing_.load(std::memory_order_relaxed); }

 private:
  SmoothingType type_;
  double threshold_;
  std::atomic<double> target_{0};
  std::atomic<bool> smoothing_{false};
};

class Parameter {
 public:
  uint32_t ID = 0;
  std::string Name;
  std::string ShortName;
  std::string Unit;
  double Min = 0;
  double Max = 1;
  double DefaultValue = 0;  // normalized
  int32_t StepCount = 0;
  uint32_t Flags = CanAutomate;
  int32_t UnitID = 0;

  double GetNormalized() const { return std::bit_cast<double>(value_.load(std::memory_order_acquire)); }
  double GetPlain() const { return Denormalize(GetNormalized()); }
  void SetNormalized(double v);
  void SetPlain(double p);

  double Normalize(double plain) const;
  double Denormalize(double normalized) const;
  std::string FormatValue(double normalized) const;
  errors::Result<double> ParseValue(const std::string& text) const;

  void AttachSmoother(std::shared_ptr<Smoother> s) { std::atomic_store(&smoother_, std::move(s)); }

 private:
  friend class Builder;
  std::atomic<uint64_t> value_{0};
  std::shared_ptr<Smoother> smoother_;
  double logarithmicFactor_ = 0;
  double logarithmicScale_ = 0;
  FormatFunc formatFunc_;
  ParseFunc parseFunc_;
};

using ParameterPtr = std::shared_ptr<Parameter>;

class Builder {
 public:
  Builder& ShortName(std::string s);
  Builder& Range(double min, double max);
  Builder& Unit(std::string s);
  Builder& Steps(int32_t count);
  Builder& Default(double plain);
  Builder& Logarithmic(double factor);
  Builder& Formatter(FormatFunc format, ParseFunc parse);
  Builder& AddFlags(uint32_t bits);
  Builder& UnitID(int32_t unit);
  // The parameter and its validation error (if any).
  std::pair<ParameterPtr, Error> TryBuild();
  ParameterPtr Build() { return TryBuild().first; }

 private:
  friend Builder New(uint32_t id, std::string name);
  friend Builder Choice(uint32_t id, std::string name, std::vector<struct ChoiceOption> options);
  ParameterPtr param_;
  double rawDefault_ = 0;
  std::vector<Error> errs_;
};

struct ChoiceOption {
  double Value = 0;
  std::string Name;
  std::vector<std::string> Aliases;
};

Builder New(uint32_t id, std::string name);
Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

class Registry {
 public:
  // Registers in order; stops at the first duplicate ID ("%w: %d"), keeping those before it.
  Error Add(std::initializer_list<ParameterPtr> params);
  Error Add(const std::vector<ParameterPtr>& params);
  std::pair<Parameter*, bool> GetOK(uint32_t id) const;
  Parameter* Get(uint32_t id) const { return GetOK(id).first; }
  std::pair<double, bool> GetNormalized(uint32_t id) const;
  Parameter* GetByIndex(int32_t i) const;
  int32_t Count() const;
  std::vector<Parameter*> All() const;

 private:
  mutable std::shared_mutex mu_;
  std::map<uint32_t, ParameterPtr> params_;
  std::vector<uint32_t> order_;
  std::vector<Parameter*> byIndex_;
};

std::shared_ptr<Registry> NewRegistry();

}  // namespace nuvrel::param
