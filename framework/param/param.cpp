#include "framework/param/param.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "framework/text/text.h"

namespace nuvrel::param {

const Error ErrInvalidNumber = errors::New("invalid number");
const Error ErrUnknownOption = errors::New("unknown option");
const Error ErrNoOptions = errors::New("choice parameter requires at least one option");
const Error ErrDuplicateID = errors::New("parameter ID already registered");
const Error ErrMissingName = errors::New("parameter name must not be empty");
const Error ErrInvalidRange = errors::New("parameter max must be greater than min");
const Error ErrInvalidCurveFactor = errors::New("invalid logarithmic curve factor");
const Error ErrInvalidStepCount = errors::New("invalid step count");

// The audio thread reads and writes these; a hidden lock there would be a priority hazard.
static_assert(std::atomic<uint64_t>::is_always_lock_free);

namespace {

// Below this the logarithmic curve is numerically a straight line.
constexpr double logarithmicEpsilon = 2.220446049250313e-16;

// NaN passes through; callers decide what it means.
double clampUnit(double u) {
  if (u < 0) return 0;
  if (u > 1) return 1;
  return u;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lowerASCII(c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The whole text as one decimal number: an optional sign, digits with an optional fraction and
// exponent, or inf/infinity/nan. Surrounding white space is not accepted.
errors::Result<double> parseNumber(const std::string& s) {
  auto fail = [&] {
    return errors::Fail(errors::WithCause("parse " + text::Quote(s) + ": " + ErrInvalidNumber.Text(), ErrInvalidNumber));
  };
  std::string_view body(s);
  if (!body.empty() && body.front() == '+') {
    body.remove_prefix(1);
    if (body.empty() || body.front() == '-') return fail();
  }
  if (body.empty()) return fail();
  double v = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != body.data() + body.size()) return fail();
  return v;
}

}  // namespace

// ---- Parameter ----

void Parameter::SetNormalized(double v) {
  if (!std::isfinite(v)) return;
  v = clampUnit(v);
  value_.store(std::bit_cast<uint64_t>(v), std::memory_order_release);
}

void Parameter::SetPlain(double p) {
  if (!std::isfinite(p)) return;
  SetNormalized(Normalize(p));
}

double Parameter::Normalize(double plain) const {
  if (std::isnan(plain)) return 0;
  if (StepCount > 0) {
    double u = clampUnit((plain - Min) / static_cast<double>(StepCount));
    return std::isnan(u) ? 0 : u;
  }
  // Written so that a NaN bound also counts as a degenerate range.
  if (!(Max > Min)) return 0;
  double u = clampUnit((plain - Min) / (Max - Min));
  // An infinite plain value over an infinite span.
  if (std::isnan(u)) return 0;
  double f = logarithmicFactor_;
  if (f > logarithmicEpsilon && u > 0 && u < 1) return std::log1p(u * f) / logarithmicScale_;
  return u;
}

double Parameter::Denormalize(double n) const {
  if (std::isnan(n)) n = 0;
  n = clampUnit(n);
  if (StepCount > 0) return Min + std::round(static_cast<double>(StepCount) * n);
  double f = logarithmicFactor_;
  if (!(f > 0)) return n * (Max - Min) + Min;
  // The ends map exactly, without the curve's rounding residue.
  if (n == 0) return Min;
  if (n == 1) return Max;
  double u = n;
  if (f > logarithmicEpsilon) u = clampUnit(std::expm1(n * logarithmicScale_) / f);
  return std::min(u * (Max - Min) + Min, Max);
}

std::string Parameter::FormatValue(double normalized) const {
  double plain = Denormalize(normalized);
  if (formatFunc_) return formatFunc_(plain);
  if (StepCount <= 0) return text::Sprintf("%.2f", plain);
  return text::Sprintf("%.0f", plain);
}

errors::Result<double> Parameter::ParseValue(const std::string& s) const {
  auto plain = parseFunc_ ? parseFunc_(s) : parseNumber(s);
  if (!plain) return errors::Fail(plain.error());
  return Normalize(*plain);
}

// ---- Builder ----

Builder New(uint32_t id, std::string name) {
  Builder b;
  b.param_ = std::make_shared<Parameter>();
  b.param_->ID = id;
  b.param_->ShortName = name;
  b.param_->Name = std::move(name);
  return b;
}

Builder& Builder::ShortName(std::string s) {
  param_->ShortName = std::move(s);
  return *this;
}

Builder& Builder::Range(double min, double max) {
  param_->Min = min;
  param_->Max = max;
  return *this;
}

Builder& Builder::Unit(std::string s) {
  param_->Unit = std::move(s);
  return *this;
}

Builder& Builder::Steps(int32_t count) {
  if (count < 0) {
    errs_.push_back(errors::WithCause(text::Sprintf("step count %d: ", count) + ErrInvalidStepCount.Text(), ErrInvalidStepCount));
    return *this;
  }
  param_->StepCount = count;
  return *this;
}

Builder& Builder::Default(double plain) {
  if (!std::isfinite(plain)) {
    errs_.push_back(errors::WithCause("default value " + text::FormatFloat(plain) + ": " + ErrInvalidNumber.Text(), ErrInvalidNumber));
    return *this;
  }
  rawDefault_ = plain;
  return *this;
}

Builder& Builder::Logarithmic(double factor) {
  if (!std::isfinite(factor) || !(factor > 0)) {
    errs_.push_back(errors::WithCause("factor " + text::FormatFloat(factor) + ": " + ErrInvalidCurveFactor.Text(), ErrInvalidCurveFactor));
    return *this;
  }
  param_->logarithmicFactor_ = factor;
  param_->logarithmicScale_ = std::log1p(factor);
  return *this;
}

Builder& Builder::Formatter(FormatFunc format, ParseFunc parse) {
  param_->formatFunc_ = std::move(format);
  param_->parseFunc_ = std::move(parse);
  return *this;
}

Builder& Builder::AddFlags(uint32_t bits) {
  param_->Flags |= bits;
  return *this;
}

Builder& Builder::UnitID(int32_t unit) {
  param_->UnitID = unit;
  return *this;
}

Error Builder::validate() const {
  const Parameter& p = *param_;
  std::vector<Error> errs = errs_;
  if (p.Name.empty()) errs.push_back(ErrMissingName);
  std::string name = text::Quote(p.Name);
  // Written so that a NaN bound is rejected too.
  if (!(p.Max > p.Min)) {
    errs.push_back(errors::WithCause(
        name + ": min " + text::FormatFloat(p.Min) + ", max " + text::FormatFloat(p.Max) + ": " + ErrInvalidRange.Text(),
        ErrInvalidRange));
  }
  if (p.StepCount > 0 && static_cast<double>(p.StepCount) != p.Max - p.Min) {
    errs.push_back(errors::WithCause(name + ": range " + text::FormatFloat(p.Min) + ".." + text::FormatFloat(p.Max) +
                                         text::Sprintf(" does not span %d steps: ", p.StepCount) + ErrInvalidStepCount.Text(),
                                     ErrInvalidStepCount));
  }
  if (p.logarithmicFactor_ > 0) {
    if (p.StepCount > 0) {
      errs.push_back(errors::WithCause(
          name + ": logarithmic normalization requires a continuous parameter: " + ErrInvalidStepCount.Text(),
          ErrInvalidStepCount));
    }
    if (!std::isfinite(p.Max - p.Min)) {
      errs.push_back(errors::WithCause(
          name + ": logarithmic normalization requires a finite range span: " + ErrInvalidRange.Text(), ErrInvalidRange));
    }
  }
  return errors::Join(errs);
}

std::pair<ParameterPtr, Error> Builder::TryBuild() {
  param_->DefaultValue = param_->Normalize(rawDefault_);
  param_->SetNormalized(param_->DefaultValue);
  return {param_, validate()};
}

Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options) {
  if (options.empty()) {
    Builder b = New(id, name);
    b.Formatter([](double) { return std::string(); }, nullptr);
    b.errs_.push_back(errors::WithCause(text::Quote(name) + ": " + ErrNoOptions.Text(), ErrNoOptions));
    return b;
  }
  auto opts = std::make_shared<const std::vector<ChoiceOption>>(std::move(options));
  const auto& o = *opts;
  auto count = static_cast<int32_t>(o.size());
  Builder b = New(id, name);
  b.Range(o.front().Value, o.back().Value).Steps(count - 1).Default(o.front().Value).AddFlags(IsList);

  // Validation only sees the two ends; values in between that do not step by 1 would format
  // and parse as the wrong options.
  if (o.back().Value - o.front().Value == static_cast<double>(count - 1)) {
    for (int32_t i = 1; i < count - 1; ++i) {
      double want = o.front().Value + static_cast<double>(i);
      if (o[static_cast<size_t>(i)].Value != want) {
        b.errs_.push_back(errors::WithCause(text::Quote(name) + ": option " + text::Quote(o[static_cast<size_t>(i)].Name) +
                                                " has value " + text::FormatFloat(o[static_cast<size_t>(i)].Value) +
                                                ", expected " + text::FormatFloat(want) + ": " + ErrInvalidStepCount.Text(),
                                            ErrInvalidStepCount));
        break;
      }
    }
  }

  auto format = [opts](double plain) -> std::string {
    const auto& o = *opts;
    for (const auto& opt : o)
      if (opt.Value == plain) return opt.Name;
    double index = std::trunc(plain);
    if (index >= 0 && index < static_cast<double>(o.size())) return o[static_cast<size_t>(index)].Name;
    return "Unknown";
  };
  auto parse = [opts](const std::string& s) -> errors::Result<double> {
    std::string key = lower(trim(s));
    for (const auto& opt : *opts) {
      if (text::EqualFold(s, opt.Name)) return opt.Value;
      for (const auto& alias : opt.Aliases)
        if (key == lower(alias)) return opt.Value;
    }
    return errors::Fail(errors::WithCause(ErrUnknownOption.Text() + ": " + s, ErrUnknownOption));
  };
  b.Formatter(std::move(format), std::move(parse));
  return b;
}

// ---- Registry ----

Registry::Registry() {
  snapshots_.push_back(std::make_unique<const Snapshot>());
  current_.store(snapshots_.back().get(), std::memory_order_release);
}

std::shared_ptr<Registry> NewRegistry() { return std::make_shared<Registry>(); }

Error Registry::Add(std::initializer_list<ParameterPtr> params) {
  return Add(std::vector<ParameterPtr>(params));
}

Error Registry::Add(const std::vector<ParameterPtr>& params) {
  std::lock_guard lock(mu_);
  auto next = std::make_unique<Snapshot>(*current());
  bool changed = false;
  Error err;
  for (const auto& p : params) {
    if (!p) continue;
    auto it = std::lower_bound(next->byID.begin(), next->byID.end(), p->ID,
                               [](const std::pair<uint32_t, Parameter*>& e, uint32_t id) { return e.first < id; });
    if (it != next->byID.end() && it->first == p->ID) {
      err = errors::WithCause(text::Sprintf("%s: %u", ErrDuplicateID.Text().c_str(), p->ID), ErrDuplicateID);
      break;
    }
    next->byID.insert(it, {p->ID, p.get()});
    next->order.push_back(p.get());
    owned_.push_back(p);
    changed = true;
  }
  if (changed) {
    const Snapshot* published = next.get();
    snapshots_.push_back(std::move(next));
    current_.store(published, std::memory_order_release);
  }
  return err;
}

std::pair<Parameter*, bool> Registry::GetOK(uint32_t id) const {
  const Snapshot* s = current();
  auto it = std::lower_bound(s->byID.begin(), s->byID.end(), id,
                             [](const std::pair<uint32_t, Parameter*>& e, uint32_t key) { return e.first < key; });
  if (it == s->byID.end() || it->first != id) return {nullptr, false};
  return {it->second, true};
}

std::pair<double, bool> Registry::GetNormalized(uint32_t id) const {
  auto [p, ok] = GetOK(id);
  if (!ok) return {0, false};
  return {p->GetNormalized(), true};
}

Parameter* Registry::GetByIndex(int32_t i) const {
  const Snapshot* s = current();
  if (i < 0 || static_cast<size_t>(i) >= s->order.size()) return nullptr;
  return s->order[static_cast<size_t>(i)];
}

int32_t Registry::Count() const { return static_cast<int32_t>(current()->order.size()); }

std::vector<Parameter*> Registry::All() const { return current()->order; }

}  // namespace nuvrel::param
