// A randomized host: for a few fixed seeds per class it makes thousands of host calls in random
// order, in and out of the usual order, with odd arguments and misbehaving host objects, and
// checks what any host relies on: no crash, only result codes of the binary interface, finite
// output for finite input, normalized values in 0..1, no buffer touched beyond its block, no
// host object kept or dropped, and an instance that still works afterwards.
//
// Set NUVREL_CHAOS_TRACE=1 to print every call of every run on standard output.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/testmodule/editor.h"
#include "tests/vst3/host_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace nuvrel::hosttest {
namespace {

namespace tm = nuvrel::testmodule;
namespace sl = Steinberg::Linux;

constexpr int steps = 2500;
constexpr uint64_t seeds[] = {1, 0x5eed5, 982451653};
constexpr int32_t i32max = std::numeric_limits<int32_t>::max();
constexpr int32_t i32min = std::numeric_limits<int32_t>::min();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr float canary = 12345.5f;
constexpr size_t guard = 4;  // canary samples after each channel's block
constexpr const char* x11 = "X11EmbedWindowID";

// ---------------------------------------------------------------------------------------------
// The last calls, kept where a crash handler can still print them.

struct callRing {
  static constexpr int size = 24;
  char lines[size][160];
  int next = 0;
  bool trace = false;
};
callRing ring;

void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void note(const char* format, ...) {
  char* line = ring.lines[ring.next % callRing::size];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(ring.lines[0]), format, args);
  va_end(args);
  ++ring.next;
  if (ring.trace) std::printf("%s\n", line);
}

std::string recentCalls() {
  std::string out;
  const int from = std::max(0, ring.next - callRing::size);
  for (int k = from; k < ring.next; ++k) out += std::string("  ") + ring.lines[k % callRing::size] + "\n";
  return out;
}

void writeRing(int fd) {
  const char head[] = "chaos: last host calls before the crash:\n";
  (void)!write(fd, head, sizeof(head) - 1);
  const int from = std::max(0, ring.next - callRing::size);
  for (int k = from; k < ring.next; ++k) {
    const char* l = ring.lines[k % callRing::size];
    (void)!write(fd, "  ", 2);
    (void)!write(fd, l, strlen(l));
    (void)!write(fd, "\n", 1);
  }
}

#if defined(__SANITIZE_ADDRESS__)
void onSanitizerDeath() { writeRing(1); }
#else
void onFatalSignal(int sig) {
  writeRing(1);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
#endif

void installCrashReport() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* t = std::getenv("NUVREL_CHAOS_TRACE");
  ring.trace = t != nullptr && *t == '1';
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(onSanitizerDeath);
#else
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, onFatalSignal);
#endif
}

// Standard error into a file for one run (the faulty classes log on purpose), while sanitizer
// reports still reach the real standard error.
class stderrToFile {
 public:
  stderrToFile() {
    std::fflush(stderr);
    saved_ = dup(2);
    file_ = std::tmpfile();
    if (file_ != nullptr) dup2(fileno(file_), 2);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(saved_)));
#endif
  }
  ~stderrToFile() { Finish(); }
  std::string Finish() {
    if (saved_ < 0) return {};
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(2)));
#endif
    std::string text;
    if (file_ != nullptr) {
      std::rewind(file_);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof(buf), file_)) > 0) text.append(buf, n);
      std::fclose(file_);
      file_ = nullptr;
    }
    return text;
  }

 private:
  int saved_ = -1;
  FILE* file_ = nullptr;
};

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A reference the host "forgot" to give: the callee sees a null address.
template <class T>
T& absent() {
  static T* volatile none = nullptr;
  return *none;
}

// ---------------------------------------------------------------------------------------------
// Random choices

class Rng {
 public:
  explicit Rng(uint64_t seed) : g_(seed) {}
  uint64_t bits() { return g_(); }
  int below(int n) { return n <= 0 ? 0 : int(g_() % uint64_t(n)); }
  bool chance(int percent) { return below(100) < percent; }
  double unit() { return double(g_() >> 11) * 0x1p-53; }
  template <class T, size_t N>
  T pick(const T (&a)[N]) {
    return a[size_t(below(int(N)))];
  }

  double oddDouble() {
    const double odd[] = {0, 1, 0.5, -0.0, -1, 1.5, 2, 1e-310, nan, inf, -inf, 1e300, -1e300, 0.999999999, 1e-9};
    return chance(40) ? unit() : pick(odd);
  }
  float oddFloat() {
    const float odd[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 1e-40f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::max(), 120.0f};
    return chance(40) ? float(unit() * 4 - 2) : pick(odd);
  }
  int32_t oddInt() {
    const int32_t odd[] = {0, 1, -1, 2, 3, 4, 7, 15, 16, 100, 127, 128, 129, 130, 1000, 65535, i32max, i32min};
    if (chance(20)) return int32_t(bits());
    return chance(30) ? below(6) : pick(odd);
  }
  int16_t oddShort() {
    const int16_t odd[] = {0, 1, -1, 7, 8, 15, 16, 60, 127, 128, 129, 130, 255, 32767, -32768};
    return chance(20) ? int16_t(bits()) : pick(odd);
  }
  uint8_t oddBool() {
    const uint8_t odd[] = {0, 1, 1, 0, 2, 0x80, 0xFF};
    return pick(odd);
  }
  void fill(void* p, size_t n) {
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(bits());
  }

 private:
  std::mt19937_64 g_;
};

bool validCode(sb::tresult r) {
  return r == sb::kResultOk || r == sb::kResultFalse || r == sb::kInvalidArgument || r == sb::kNotImplemented ||
         r == sb::kNoInterface;
}

bool terminated(const sv::TChar* field, size_t units = 128) {
  for (size_t i = 0; i < units; ++i) {
    if (field[i] == 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// One process call's host side, built at random.

struct Block {
  int32_t numSamples = 0;
  size_t length = 0;  // samples in each channel's block
  std::vector<std::unique_ptr<float[]>> buffers;
  std::vector<float*> outputChannels;
  std::vector<float*> ownOutputs;  // output channels that share no buffer with an input
  std::vector<std::vector<float*>> pointers;
  std::vector<sv::AudioBusBuffers> inBuses, outBuses;
  rh::Ref<rh::ParameterChanges> changes, outChanges;
  rh::Ref<rh::EventList> inEvents, outEvents;
  sv::ProcessContext context{};
  sv::ProcessData data{};
  bool finiteInput = true;
  std::array<uint8_t, 16> dataBytes{};
};

// ---------------------------------------------------------------------------------------------
// The driver

struct ClassUnderTest {
  const char* name;
  bool testModule;
};

class Chaos {
 public:
  Chaos(rh::Module& module, ClassUnderTest cls, uint64_t seed)
      : module_(module), cls_(cls), seed_(seed), rng_(seed) {
    handler_ = rh::Make<rh::ComponentHandler>();
    plainHandler_ = rh::Make<rh::ComponentHandler>(rh::ComponentHandler::Options{.handler2 = false, .unitHandler = false});
    for (int k = 0; k < 2; ++k) {
      rh::PlugFrame::Options o;
      o.runLoop = k == 0 || rng_.chance(50);
      o.callOnSize = rng_.chance(50);
      o.resizeResult = rng_.chance(70) ? sb::kResultOk : sb::kResultFalse;
      o.registerTimerResult = rng_.chance(80) ? sb::kResultOk : sb::kResultFalse;
      frames_.push_back(rh::Make<rh::PlugFrame>(o));
    }
  }

  void Run() {
    if (cls_.testModule) {
      resetJournal(journalOf(module_));
      editor() = {};
      editor().initialWidth = 784;
      editor().initialHeight = 320;
    }
    editorFaults_ = false;
    newInstance();
    if (!inst_.component) return;
    for (step_ = 0; step_ < steps && failures_ < 20; ++step_) {
      act();
      checkValues();
    }
    finish();
  }

  bool EditorFaults() const { return editorFaults_; }
  int Calls() const { return step_; }
  int RenderedBlocks() const { return renderedBlocks_; }

 private:
  // --- bookkeeping -----------------------------------------------------------------------

  void fail(const std::string& what) {
    ++failures_;
    ADD_FAILURE() << cls_.name << " seed " << seed_ << " step " << step_ << ": " << what << "\nlast calls:\n"
                  << recentCalls();
  }
  void code(sb::tresult r, const char* call, std::initializer_list<sb::tresult> allowed) {
    if (!validCode(r)) {
      fail(std::string(call) + " answered " + std::to_string(r) + ", not a result code");
      return;
    }
    if (allowed.size() && std::find(allowed.begin(), allowed.end(), r) == allowed.end()) {
      fail(std::string(call) + " answered " + std::to_string(r));
    }
  }
  void code(sb::tresult r, const char* call) { code(r, call, {}); }

  tm::EditorJournal& editor() { return editorJournalOf(module_); }
  bool isEditorClass() const { return cls_.testModule && std::strcmp(cls_.name, "Editor") == 0; }
  bool isFaulty() const { return cls_.testModule && std::strcmp(cls_.name, "Faulty") == 0; }

  bool known(sv::ParamID id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
  sv::ParamID randomID() {
    const sv::ParamID odd[] = {0, 1, 2, 3, 4, 5, 6, 99, 100, 101, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    if (!ids_.empty() && rng_.chance(60)) return ids_[size_t(rng_.below(int(ids_.size())))];
    return rng_.chance(80) ? rng_.pick(odd) : sv::ParamID(rng_.bits());
  }
  int32_t randomOffset(int32_t n) {
    const int32_t odd[] = {0, -1, i32min, i32max, 1};
    switch (rng_.below(6)) {
      case 0: return rng_.pick(odd);
      case 1: return n;
      case 2: return n - 1;
      case 3: return n + 1 + rng_.below(100);
      default: return rng_.below(std::max(n, 0) + 1);
    }
  }

  void newInstance() {
    auto i = module_.CreateInstance(cls_.name);
    if (!i) {
      fail("createInstance: " + i.error().Text());
      return;
    }
    inst_ = std::move(*i);
    if (!inst_.component || !inst_.processor || !inst_.controller) {
      fail("instance without component, processor or controller");
      inst_ = {};
      return;
    }
    ids_.clear();
    const sb::int32 n = inst_.controller->getParameterCount();
    for (sb::int32 k = 0; k < n; ++k) {
      sv::ParameterInfo info{};
      if (inst_.controller->getParameterInfo(k, info) == sb::kResultOk) ids_.push_back(info.id);
    }
  }

  // Normalized values stay in 0..1 whatever happened.
  void checkValues() {
    if (!inst_.controller) return;
    for (sv::ParamID id : ids_) {
      const double v = inst_.controller->getParamNormalized(id);
      if (!(v >= 0 && v <= 1)) {
        fail("getParamNormalized(" + std::to_string(id) + ") = " + std::to_string(v));
        return;
      }
    }
  }

  // --- the calls ---------------------------------------------------------------------------

  void act() {
    // Weights favour the calls with the most state behind them.
    struct entry {
      int weight;
      void (Chaos::*call)();
    };
    static constexpr entry table[] = {
        {3, &Chaos::initialize},    {2, &Chaos::terminate},       {5, &Chaos::setActive},
        {6, &Chaos::setup},         {5, &Chaos::setProcessing},   {30, &Chaos::process},
        {4, &Chaos::activateBus},   {4, &Chaos::busInfo},         {3, &Chaos::arrangements},
        {2, &Chaos::componentMisc}, {4, &Chaos::parameterInfo},   {6, &Chaos::parameterValue},
        {4, &Chaos::parameterText}, {2, &Chaos::handler},         {5, &Chaos::state},
        {3, &Chaos::unitInfo},      {1, &Chaos::midiMapping},     {1, &Chaos::query},
        {3, &Chaos::createView},    {12, &Chaos::viewCall},       {2, &Chaos::testKnobs},
        {3, &Chaos::editorCommand}, {1, &Chaos::churn},          {4, &Chaos::resume},
    };
    // Only the test editor gives views, so its runs spend more of their calls on them.
    auto weight = [this](const entry& e) {
      const bool viewish = e.call == &Chaos::viewCall || e.call == &Chaos::createView || e.call == &Chaos::editorCommand;
      return viewish && isEditorClass() ? e.weight * 4 : e.weight;
    };
    int total = 0;
    for (const auto& e : table) total += weight(e);
    int r = rng_.below(total);
    for (const auto& e : table) {
      if (r < weight(e)) {
        (this->*e.call)();
        return;
      }
      r -= weight(e);
    }
  }

  void initialize() {
    sb::FUnknown* context = rng_.chance(50) ? nullptr : static_cast<sv::IComponentHandler*>(handler_.Get());
    note("initialize(%p)", static_cast<void*>(context));
    code(inst_.component->initialize(context), "initialize", {sb::kResultOk, sb::kResultFalse});
    if (rng_.chance(20)) {
      note("IEditController::initialize");
      code(inst_.controller->initialize(context), "IEditController::initialize", {sb::kResultOk});
    }
  }

  void terminate() {
    note("terminate");
    code(inst_.component->terminate(), "terminate", {sb::kResultOk, sb::kResultFalse});
    if (rng_.chance(20)) code(inst_.controller->terminate(), "IEditController::terminate", {sb::kResultOk});
  }

  void setActive() {
    const uint8_t on = rng_.oddBool();
    note("setActive(%d)", on);
    code(inst_.component->setActive(on), "setActive", {sb::kResultOk, sb::kResultFalse});
  }

  void setup() {
    if (rng_.chance(2)) {
      note("setupProcessing(null)");
      code(inst_.processor->setupProcessing(absent<sv::ProcessSetup>()), "setupProcessing(null)", {sb::kResultFalse});
      return;
    }
    const int32_t blocks[] = {0, 1, -1, 2, 64, 128, 512, 4096, 8192, 1 << 20, i32min};
    const double rates[] = {44100, 48000, 96000, 0, -1, -48000, nan, inf, 1e9, 1, 1e-300, 22050.5};
    sv::ProcessSetup s{};
    s.processMode = rng_.chance(70) ? rng_.below(3) : rng_.oddInt();
    s.symbolicSampleSize = rng_.chance(70) ? sv::kSample32 : (rng_.chance(70) ? sv::kSample64 : rng_.oddInt());
    s.maxSamplesPerBlock = rng_.chance(15) ? rng_.oddInt() % 70000 : rng_.pick(blocks);
    s.sampleRate = rng_.chance(15) ? rng_.oddDouble() * 2e5 : rng_.pick(rates);
    maxBlock_ = s.maxSamplesPerBlock > 0 ? s.maxSamplesPerBlock : maxBlock_;
    note("setupProcessing(mode %d, size %d, block %d, rate %g)", s.processMode, s.symbolicSampleSize,
         s.maxSamplesPerBlock, s.sampleRate);
    code(inst_.processor->setupProcessing(s), "setupProcessing", {sb::kResultOk, sb::kResultFalse});
  }

  // The usual order, so that the calls around it meet a running instance as often as a stopped one.
  void resume() {
    note("resume: setupProcessing(48000, 512), setActive(1), setProcessing(1)");
    sv::ProcessSetup s{sv::kRealtime, sv::kSample32, 512, 48000};
    maxBlock_ = 512;
    code(inst_.processor->setupProcessing(s), "setupProcessing", {sb::kResultOk, sb::kResultFalse});
    code(inst_.component->setActive(true), "setActive", {sb::kResultOk, sb::kResultFalse});
    code(inst_.processor->setProcessing(true), "setProcessing", {sb::kResultOk, sb::kResultFalse});
  }

  void setProcessing() {
    const uint8_t on = rng_.oddBool();
    note("setProcessing(%d)", on);
    code(inst_.processor->setProcessing(on), "setProcessing", {sb::kResultOk, sb::kResultFalse});
  }

  float* newBuffer(Block& b) {
    b.buffers.push_back(std::make_unique<float[]>(b.length + guard));
    float* p = b.buffers.back().get();
    for (size_t i = 0; i < b.length + guard; ++i) p[i] = i < b.length ? 0.25f : canary;
    return p;
  }

  void fillInput(Block& b, float* p) {
    const int kind = rng_.below(20);
    const double hz = 50 + rng_.unit() * 5000;
    for (size_t i = 0; i < b.length; ++i) {
      float x = float(0.8 * std::sin(double(i) * hz * 2 * std::numbers::pi / 48000));
      if (kind == 0) x = rng_.oddFloat();                             // anything, non-finite too
      if (kind == 1) x = float((rng_.unit() * 2 - 1) * 3e38);         // huge but finite
      if (kind == 2) x = rng_.chance(50) ? 1e-41f : -1e-41f;          // denormals
      if (kind == 3) x = float(rng_.unit() * 2e6 - 1e6);              // loud
      if (!std::isfinite(x)) b.finiteInput = false;
      p[i] = x;
    }
  }

  void buses(Block& b, bool input, std::vector<sv::AudioBusBuffers>& records, int32_t& count, sv::AudioBusBuffers*& out) {
    const int32_t counts[] = {1, 1, 1, 1, 0, 2, 3, -1, 5};
    count = sane_ ? 1 : rng_.pick(counts);
    records.resize(size_t(std::max(count, 1)));
    for (int32_t k = 0; k < std::max(count, 0); ++k) {
      auto& r = records[size_t(k)];
      const int32_t channels[] = {2, 2, 2, 2, 1, 0, 3, -1, 64};
      r.numChannels = sane_ ? 2 : rng_.pick(channels);
      r.silenceFlags = rng_.chance(80) ? 0 : rng_.bits();
      if (r.numChannels <= 0 || (!sane_ && rng_.chance(3))) {
        r.channelBuffers32 = rng_.chance(50) ? nullptr : b.pointers.emplace_back(2, nullptr).data();
        continue;
      }
      auto& ptrs = b.pointers.emplace_back(size_t(r.numChannels), nullptr);
      for (auto& p : ptrs) {
        if (!sane_ && rng_.chance(3)) continue;  // an absent channel
        if (!input && !b.outputChannels.empty() && rng_.chance(10)) {
          p = b.outputChannels[size_t(rng_.below(int(b.outputChannels.size())))];  // two channels, one buffer
        } else if (!input && !inputChannels_.empty() && rng_.chance(30)) {
          p = inputChannels_[size_t(rng_.below(int(inputChannels_.size())))];  // in place
        } else {
          p = newBuffer(b);
          if (input) fillInput(b, p);
          else b.ownOutputs.push_back(p);
        }
        if (input) inputChannels_.push_back(p);
        else b.outputChannels.push_back(p);
      }
      r.channelBuffers32 = ptrs.data();
    }
    out = !sane_ && rng_.chance(4) ? nullptr : records.data();
  }

  void changes(Block& b) {
    b.changes = rh::Make<rh::ParameterChanges>();
    const int queues = rng_.chance(5) ? 40 : rng_.below(6);
    for (int q = 0; q < queues; ++q) {
      auto& queue = b.changes->AddQueue(randomID());
      const int points = rng_.chance(4) ? 150 + rng_.below(200) : rng_.below(6);
      for (int p = 0; p < points; ++p) {
        queue.Add(randomOffset(b.numSamples), rng_.chance(70) ? rng_.unit() : rng_.oddDouble());
      }
    }
  }

  void events(Block& b) {
    static const sv::TChar text[] = u"Cmaj7";
    b.inEvents = rh::Make<rh::EventList>();
    const int count = rng_.chance(5) ? 300 : rng_.below(10);
    for (int k = 0; k < count; ++k) {
      sv::Event e;
      rng_.fill(&e, sizeof(e));
      const uint16_t types[] = {0, 0, 0, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 65535, 1000};
      e.type = rng_.pick(types);
      e.sampleOffset = randomOffset(b.numSamples);
      e.busIndex = rng_.chance(80) ? 0 : rng_.oddInt();
      switch (e.type) {
        case sv::Event::kNoteOnEvent:
          e.noteOn.channel = rng_.chance(70) ? int16_t(rng_.below(16)) : rng_.oddShort();
          e.noteOn.pitch = rng_.chance(70) ? int16_t(rng_.below(128)) : rng_.oddShort();
          e.noteOn.velocity = rng_.chance(70) ? float(rng_.unit()) : rng_.oddFloat();
          break;
        case sv::Event::kNoteOffEvent:
          e.noteOff.channel = rng_.chance(70) ? int16_t(rng_.below(16)) : rng_.oddShort();
          e.noteOff.pitch = rng_.chance(70) ? int16_t(rng_.below(128)) : rng_.oddShort();
          e.noteOff.velocity = rng_.oddFloat();
          break;
        case sv::Event::kDataEvent:
          e.data.size = uint32_t(rng_.below(int(b.dataBytes.size()) + 1));
          e.data.bytes = b.dataBytes.data();
          break;
        case sv::Event::kNoteExpressionTextEvent:
          e.noteExpressionText.text = text;
          e.noteExpressionText.textLen = 5;
          break;
        case sv::Event::kChordEvent:
          e.chord.text = text;
          e.chord.textLen = 5;
          break;
        case sv::Event::kScaleEvent:
          e.scale.text = text;
          e.scale.textLen = 5;
          break;
        default:
          break;
      }
      b.inEvents->Add(e);
    }
  }

  void process() {
    if (rng_.chance(1)) {
      note("process(null)");
      code(inst_.processor->process(absent<sv::ProcessData>()), "process(null)", {sb::kResultFalse});
      return;
    }
    Block b;
    inputChannels_.clear();
    sane_ = rng_.chance(50);  // half the blocks have the layout a host would send
    const int32_t odd[] = {0, 1, 2, 4095, 4097, 8193, -1, -4096, i32min};
    b.numSamples = rng_.chance(85) ? rng_.below(600) : rng_.pick(odd);
    if (rng_.chance(5)) b.numSamples = std::min(maxBlock_, 8193);
    b.length = size_t(std::max(b.numSamples, 0));
    rng_.fill(b.dataBytes.data(), b.dataBytes.size());

    auto& d = b.data;
    d.processMode = rng_.chance(80) ? sv::kRealtime : rng_.oddInt();
    d.symbolicSampleSize = rng_.chance(92) ? sv::kSample32 : (rng_.chance(70) ? sv::kSample64 : rng_.oddInt());
    d.numSamples = b.numSamples;
    buses(b, true, b.inBuses, d.numInputs, d.inputs);
    buses(b, false, b.outBuses, d.numOutputs, d.outputs);
    if (rng_.chance(60)) changes(b);
    if (rng_.chance(40)) events(b);
    if (rng_.chance(40)) {
      const size_t capacities[] = {0, 1, 3, 1000};
      b.outEvents = rng_.chance(70) ? rh::Make<rh::EventList>() : rh::Make<rh::EventList>(rng_.pick(capacities));
    }
    if (rng_.chance(20)) b.outChanges = rh::Make<rh::ParameterChanges>();
    if (rng_.chance(60)) {
      auto& c = b.context;
      rng_.fill(&c, sizeof(c));
      c.state = rng_.chance(50) ? uint32_t(rng_.bits()) : uint32_t(0x2 | 0x400 | 0x200);
      c.tempo = rng_.chance(60) ? 60 + rng_.unit() * 140 : rng_.oddDouble();
      c.projectTimeMusic = rng_.oddDouble();
      c.projectTimeSamples = rng_.chance(50) ? int64_t(rng_.below(1 << 30)) : int64_t(rng_.bits());
      d.processContext = &c;
    }
    d.inputParameterChanges = b.changes.Get();
    d.outputParameterChanges = b.outChanges.Get();
    d.inputEvents = b.inEvents.Get();
    d.outputEvents = b.outEvents.Get();

    note("process(%d samples, %d in, %d out, size %d, %d queues, %d events%s%s)", b.numSamples, d.numInputs,
         d.numOutputs, d.symbolicSampleSize, b.changes ? b.changes->getParameterCount() : -1,
         b.inEvents ? b.inEvents->getEventCount() : -1, b.finiteInput ? "" : ", non-finite input",
         d.processContext ? ", transport" : "");
    code(inst_.processor->process(d), "process", {sb::kResultOk, sb::kResultFalse});

    for (size_t k = 0; k < b.buffers.size(); ++k) {
      const float* p = b.buffers[k].get();
      for (size_t i = b.length; i < b.length + guard; ++i) {
        if (p[i] != canary) {
          fail("process wrote beyond the block of " + std::to_string(b.numSamples) + " samples");
          return;
        }
      }
    }
    const bool wrote = std::any_of(b.ownOutputs.begin(), b.ownOutputs.end(), [&](const float* p) {
      return std::any_of(p, p + b.length, [](float x) { return x != 0.25f; });
    });
    if (wrote) ++renderedBlocks_;
    if (b.finiteInput) {
      for (const float* p : b.outputChannels) {
        for (size_t i = 0; i < b.length; ++i) {
          if (!std::isfinite(p[i])) {
            fail("non-finite output " + std::to_string(p[i]) + " at sample " + std::to_string(i) + " for finite input");
            return;
          }
        }
      }
    }
    for (auto* obj : {b.changes.Get(), b.outChanges.Get()}) {
      if (obj != nullptr && obj->RefCount() != 1) fail("process kept a reference on a parameter change list");
    }
    for (auto* obj : {b.inEvents.Get(), b.outEvents.Get()}) {
      if (obj != nullptr && obj->RefCount() != 1) fail("process kept a reference on an event list");
    }
    // Values the plug-in moved itself (a program switch) come back as output changes.
    if (b.outChanges) {
      for (size_t q = 0; q < b.outChanges->QueueCount(); ++q) {
        rh::ParamValueQueue& queue = b.outChanges->Queue(q);
        if (!known(queue.getParameterId())) fail("output change of unknown parameter " + std::to_string(queue.getParameterId()));
        for (const auto& pt : queue.Points()) {
          if (pt.offset < 0 || pt.offset >= std::max(b.numSamples, 1) || !(pt.value >= 0 && pt.value <= 1))
            fail("output change at " + std::to_string(pt.offset) + " with value " + std::to_string(pt.value));
        }
      }
    }
    if (b.outEvents) {
      for (const auto& e : b.outEvents->Events()) {
        const bool on = e.type == sv::Event::kNoteOnEvent;
        const auto& n = e.noteOn;
        const bool ok = (on || e.type == sv::Event::kNoteOffEvent) && e.sampleOffset >= 0 &&
                        e.sampleOffset < std::max(b.numSamples, 0) && e.busIndex == 0 &&
                        (on ? n.channel : e.noteOff.channel) >= 0 && (on ? n.channel : e.noteOff.channel) <= 15 &&
                        (on ? n.pitch : e.noteOff.pitch) >= 0 && (on ? n.pitch : e.noteOff.pitch) <= 127 &&
                        (on ? n.velocity : e.noteOff.velocity) >= 0 && (on ? n.velocity : e.noteOff.velocity) <= 1;
        if (!ok) {
          fail("output event of type " + std::to_string(e.type) + " at " + std::to_string(e.sampleOffset));
          break;
        }
      }
    }
  }

  void activateBus() {
    const int32_t media = rng_.chance(80) ? rng_.below(2) : rng_.oddInt();
    const int32_t dir = rng_.chance(80) ? rng_.below(2) : rng_.oddInt();
    const int32_t index = rng_.chance(70) ? rng_.below(2) : rng_.oddInt();
    const uint8_t state = rng_.oddBool();
    note("activateBus(%d, %d, %d, %d)", media, dir, index, state);
    code(inst_.component->activateBus(media, dir, index, state), "activateBus", {sb::kResultOk, sb::kResultFalse});
  }

  void busInfo() {
    const int32_t media = rng_.chance(80) ? rng_.below(2) : rng_.oddInt();
    const int32_t dir = rng_.chance(80) ? rng_.below(2) : rng_.oddInt();
    const int32_t count = inst_.component->getBusCount(media, dir);
    if (count < 0 || ((media != sv::kAudio && media != sv::kEvent) && count != 0)) {
      fail("getBusCount(" + std::to_string(media) + ", " + std::to_string(dir) + ") = " + std::to_string(count));
    }
    const int32_t index = rng_.chance(70) ? rng_.below(std::max(count, 0) + 1) : rng_.oddInt();
    note("getBusInfo(%d, %d, %d) of %d", media, dir, index, count);
    if (rng_.chance(5)) {
      code(inst_.component->getBusInfo(media, dir, index, absent<sv::BusInfo>()), "getBusInfo(null)",
           {sb::kResultFalse});
      return;
    }
    sv::BusInfo info;
    rng_.fill(&info, sizeof(info));
    const sb::tresult r = inst_.component->getBusInfo(media, dir, index, info);
    code(r, "getBusInfo", {sb::kResultOk, sb::kResultFalse});
    if (r == sb::kResultOk) {
      if (!terminated(info.name)) fail("getBusInfo: name without a zero unit");
      if (info.channelCount < 0 || info.mediaType != media || info.direction != dir) fail("getBusInfo: odd record");
      if (index < 0 || index >= count) fail("getBusInfo answered for an index beyond getBusCount");
    }
  }

  void arrangements() {
    if (rng_.chance(50)) {
      const int32_t dir = rng_.chance(80) ? rng_.below(2) : rng_.oddInt();
      const int32_t index = rng_.chance(70) ? rng_.below(2) : rng_.oddInt();
      note("getBusArrangement(%d, %d)", dir, index);
      if (rng_.chance(5)) {
        code(inst_.processor->getBusArrangement(dir, index, absent<sv::SpeakerArrangement>()),
             "getBusArrangement(null)", {sb::kResultFalse});
        return;
      }
      sv::SpeakerArrangement a = 0;
      code(inst_.processor->getBusArrangement(dir, index, a), "getBusArrangement", {sb::kResultOk, sb::kResultFalse});
      return;
    }
    const int32_t counts[] = {1, 1, 0, 2, -1, 70, i32min};
    const int32_t nIn = rng_.pick(counts), nOut = rng_.pick(counts);
    std::vector<sv::SpeakerArrangement> in(size_t(std::clamp(nIn, 1, 70))), out(size_t(std::clamp(nOut, 1, 70)));
    const sv::SpeakerArrangement odd[] = {sv::SpeakerArr::kStereo, sv::SpeakerArr::kStereo, sv::SpeakerArr::kMono,
                                          0, ~0ull, 0x7, sv::SpeakerArr::k51};
    for (auto& a : in) a = rng_.pick(odd);
    for (auto& a : out) a = rng_.pick(odd);
    sv::SpeakerArrangement* pin = rng_.chance(10) ? nullptr : in.data();
    sv::SpeakerArrangement* pout = rng_.chance(10) ? nullptr : out.data();
    note("setBusArrangements(%s%d, %s%d)", pin ? "" : "null ", nIn, pout ? "" : "null ", nOut);
    code(inst_.processor->setBusArrangements(pin, nIn, pout, nOut), "setBusArrangements",
         {sb::kResultOk, sb::kResultFalse});
  }

  void componentMisc() {
    switch (rng_.below(6)) {
      case 0: {
        sb::TUID cid;
        note("getControllerClassId");
        code(inst_.component->getControllerClassId(cid), "getControllerClassId", {sb::kNotImplemented});
        break;
      }
      case 1: {
        sv::RoutingInfo a{}, b{};
        note("getRoutingInfo");
        code(inst_.component->getRoutingInfo(a, b), "getRoutingInfo", {sb::kNotImplemented});
        break;
      }
      case 2: {
        const int32_t mode = rng_.oddInt();
        note("setIoMode(%d)", mode);
        code(inst_.component->setIoMode(mode), "setIoMode", {sb::kResultOk, sb::kResultFalse});
        break;
      }
      case 3: {
        const int32_t size = rng_.chance(50) ? rng_.below(3) : rng_.oddInt();
        note("canProcessSampleSize(%d)", size);
        const sb::tresult r = inst_.processor->canProcessSampleSize(size);
        code(r, "canProcessSampleSize", {size == sv::kSample32 ? sb::kResultOk : sb::kResultFalse});
        break;
      }
      default:
        note("getLatencySamples, getTailSamples");
        (void)inst_.processor->getLatencySamples();
        (void)inst_.processor->getTailSamples();
        break;
    }
  }

  void parameterInfo() {
    const int32_t count = inst_.controller->getParameterCount();
    if (count < 0) fail("getParameterCount < 0");
    const int32_t index = rng_.chance(70) ? rng_.below(count + 2) - 1 : rng_.oddInt();
    note("getParameterInfo(%d) of %d", index, count);
    if (rng_.chance(5)) {
      code(inst_.controller->getParameterInfo(index, absent<sv::ParameterInfo>()), "getParameterInfo(null)",
           {sb::kResultFalse});
      return;
    }
    sv::ParameterInfo info;
    rng_.fill(&info, sizeof(info));
    const sb::tresult r = inst_.controller->getParameterInfo(index, info);
    code(r, "getParameterInfo", {sb::kResultOk, sb::kResultFalse});
    if (r != sb::kResultOk) return;
    if (index < 0 || index >= count) fail("getParameterInfo answered beyond getParameterCount");
    if (!terminated(info.title) || !terminated(info.shortTitle) || !terminated(info.units)) {
      fail("getParameterInfo: a text without a zero unit");
    }
    if (!(info.defaultNormalizedValue >= 0 && info.defaultNormalizedValue <= 1) || info.stepCount < 0) {
      fail("getParameterInfo: default or step count out of range");
    }
    if (!known(info.id)) fail("getParameterInfo: unknown ID " + std::to_string(info.id));
  }

  void parameterValue() {
    const sv::ParamID id = randomID();
    const double v = rng_.oddDouble();
    switch (rng_.below(4)) {
      case 0: {
        note("setParamNormalized(%u, %g)", id, v);
        const sb::tresult r = inst_.controller->setParamNormalized(id, v);
        code(r, "setParamNormalized", {sb::kResultOk, sb::kResultFalse});
        if (!known(id) && r != sb::kResultFalse) fail("setParamNormalized took an unknown ID");
        break;
      }
      case 1: {
        note("getParamNormalized(%u)", id);
        const double n = inst_.controller->getParamNormalized(id);
        if (!(n >= 0 && n <= 1) || (!known(id) && n != 0)) fail("getParamNormalized = " + std::to_string(n));
        break;
      }
      case 2: {
        note("normalizedParamToPlain(%u, %g)", id, v);
        const double p = inst_.controller->normalizedParamToPlain(id, v);
        if (!known(id) && !(p == v || (std::isnan(p) && std::isnan(v)))) fail("normalizedParamToPlain changed an unknown ID's value");
        if (known(id) && std::isnan(p)) fail("normalizedParamToPlain gave NaN");
        break;
      }
      default: {
        const double plain = rng_.chance(50) ? v * 20000 : v;
        note("plainParamToNormalized(%u, %g)", id, plain);
        const double n = inst_.controller->plainParamToNormalized(id, plain);
        if (known(id) && !(n >= 0 && n <= 1)) fail("plainParamToNormalized = " + std::to_string(n));
        if (!known(id) && !(n == plain || (std::isnan(n) && std::isnan(plain)))) fail("plainParamToNormalized changed an unknown ID's value");
        break;
      }
    }
  }

  // Random UTF-16 into a field of exactly 128 units on the heap, so that reading past it is seen.
  std::unique_ptr<sv::TChar[]> randomText() {
    auto field = std::make_unique<sv::TChar[]>(128);
    if (rng_.chance(40)) {
      const char* texts[] = {"0.5", "50", "-1e9", "nan", "inf", "1e400", "", "Default", "preset 1", "Second",
                             "abc", " 1", "0x10", "100 %", "20000", "1,5", "Unknown", "\xF0\x9F\x8E\x9B"};
      rh::ToString128(field.get(), rng_.pick(texts));
      return field;
    }
    const bool closed = rng_.chance(50);
    const int len = closed ? rng_.below(128) : 128;
    for (int i = 0; i < len; ++i) {
      switch (rng_.below(5)) {
        case 0: field[size_t(i)] = sv::TChar(0xD800 + rng_.below(0x400)); break;
        case 1: field[size_t(i)] = sv::TChar(0xDC00 + rng_.below(0x400)); break;
        case 2: field[size_t(i)] = sv::TChar(1 + rng_.below(0xFFFF)); break;
        default: field[size_t(i)] = sv::TChar("0123456789.-+eE x"[rng_.below(17)]); break;
      }
    }
    if (closed) field[size_t(len)] = 0;
    return field;
  }

  void parameterText() {
    const sv::ParamID id = randomID();
    if (rng_.chance(50)) {
      const double v = rng_.oddDouble();
      note("getParamStringByValue(%u, %g)", id, v);
      if (rng_.chance(10)) {
        code(inst_.controller->getParamStringByValue(id, v, nullptr), "getParamStringByValue(null)",
             {sb::kResultOk, sb::kResultFalse});
        return;
      }
      auto field = std::make_unique<sv::TChar[]>(128);
      std::fill_n(field.get(), 128, sv::TChar(0x7777));
      const sb::tresult r = inst_.controller->getParamStringByValue(id, v, field.get());
      code(r, "getParamStringByValue", {sb::kResultOk, sb::kResultFalse});
      if (r == sb::kResultOk && !terminated(field.get())) fail("getParamStringByValue: text without a zero unit");
      if (r == sb::kResultOk && !known(id)) fail("getParamStringByValue took an unknown ID");
      return;
    }
    auto field = rng_.chance(5) ? nullptr : randomText();
    note("getParamValueByString(%u, %s)", id, field ? rh::FromString128(field.get()).substr(0, 40).c_str() : "null");
    if (rng_.chance(5)) {
      code(inst_.controller->getParamValueByString(id, field.get(), absent<sv::ParamValue>()),
           "getParamValueByString(null)", {sb::kResultFalse});
      return;
    }
    sv::ParamValue out = -7;
    const sb::tresult r = inst_.controller->getParamValueByString(id, field.get(), out);
    code(r, "getParamValueByString", {sb::kResultOk, sb::kResultFalse});
    if (r == sb::kResultOk && !(out >= 0 && out <= 1)) fail("getParamValueByString = " + std::to_string(out));
    if (r != sb::kResultOk && out != -7) fail("getParamValueByString failed and still wrote its value");
  }

  void handler() {
    const int which = rng_.below(3);
    sv::IComponentHandler* h = which == 0 ? handler_.Get() : which == 1 ? plainHandler_.Get() : nullptr;
    note("setComponentHandler(%s)", which == 0 ? "full" : which == 1 ? "plain" : "null");
    code(inst_.controller->setComponentHandler(h), "setComponentHandler", {sb::kResultOk});
  }

  std::vector<uint8_t> stateBytes() {
    std::vector<uint8_t> bytes;
    if (!states_.empty() && rng_.chance(75)) {
      bytes = states_[size_t(rng_.below(int(states_.size())))];
      switch (rng_.below(4)) {
        case 0: break;
        case 1: bytes.resize(size_t(rng_.below(int(bytes.size()) + 1))); break;
        case 2:
          for (int k = rng_.below(4) + 1; k > 0 && !bytes.empty(); --k) {
            bytes[size_t(rng_.below(int(bytes.size())))] ^= uint8_t(1u << rng_.below(8));
          }
          break;
        default:
          if (!bytes.empty()) bytes[size_t(rng_.below(int(bytes.size())))] = uint8_t(rng_.bits());
          bytes.resize(bytes.size() + size_t(rng_.below(8)), uint8_t(rng_.bits()));
          break;
      }
    } else {
      bytes.resize(size_t(rng_.below(300)));
      rng_.fill(bytes.data(), bytes.size());
    }
    return bytes;
  }

  void faults(rh::MemoryStream& s, bool& faulty) {
    faulty = rng_.chance(30);
    if (!faulty) return;
    const sb::tresult results[] = {sb::kResultOk, sb::kResultOk, sb::kResultFalse, sb::kInvalidArgument, sb::kNoInterface, 0x7FFF};
    s.faults.readResult = rng_.pick(results);
    s.faults.writeResult = rng_.pick(results);
    s.faults.seekResult = rng_.pick(results);
    s.faults.tellResult = rng_.pick(results);
    const int32_t maxes[] = {-1, -1, 0, 1, 7, 4096};
    s.faults.maxRead = rng_.pick(maxes);
    s.faults.maxWrite = rng_.pick(maxes);
    if (rng_.chance(25)) {
      const int32_t counts[] = {-1, 0, 1, 5000, i32max, i32min};
      s.faults.reportedReadCount = rng_.pick(counts);
    }
    if (rng_.chance(25)) {
      const int64_t ends[] = {-5, 0, 3, 1 << 20, 268435457, std::numeric_limits<int64_t>::max(),
                              std::numeric_limits<int64_t>::min()};
      s.faults.reportedEnd = rng_.pick(ends);
    }
    if (rng_.chance(20)) {
      const int64_t positions[] = {-1, 1, 3, 1 << 20, std::numeric_limits<int64_t>::min()};
      s.SetPosition(rng_.pick(positions));
    }
  }

  void state() {
    const int call = rng_.below(5);  // component get, set; controller get, set, component state
    const char* names[] = {"IComponent::getState", "IComponent::setState", "IEditController::getState",
                           "IEditController::setState", "setComponentState"};
    if (rng_.chance(5)) {
      note("%s(null)", names[call]);
      sb::tresult r = sb::kResultOk;
      switch (call) {
        case 0: r = inst_.component->getState(nullptr); break;
        case 1: r = inst_.component->setState(nullptr); break;
        case 2: r = inst_.controller->getState(nullptr); break;
        case 3: r = inst_.controller->setState(nullptr); break;
        default: r = inst_.controller->setComponentState(nullptr); break;
      }
      code(r, names[call], {sb::kResultFalse});
      return;
    }
    const bool reading = call == 1 || call == 3 || call == 4;
    auto stream = reading ? rh::Make<rh::MemoryStream>(stateBytes()) : rh::Make<rh::MemoryStream>();
    bool faulty = false;
    faults(*stream, faulty);
    note("%s(%zu bytes%s)", names[call], stream->Bytes().size(), faulty ? ", faulty stream" : "");
    sb::tresult r = sb::kResultOk;
    switch (call) {
      case 0: r = inst_.component->getState(stream.Get()); break;
      case 1: r = inst_.component->setState(stream.Get()); break;
      case 2: r = inst_.controller->getState(stream.Get()); break;
      case 3: r = inst_.controller->setState(stream.Get()); break;
      default: r = inst_.controller->setComponentState(stream.Get()); break;
    }
    code(r, names[call], {sb::kResultOk, sb::kResultFalse});
    if (stream->RefCount() != 1) fail(std::string(names[call]) + " kept a reference on the stream");
    if ((call == 0 || call == 2) && r == sb::kResultOk && !faulty) roundTrip(call, stream->Bytes());
    if (call == 0 && r == sb::kResultOk && !faulty && states_.size() < 8) states_.push_back(stream->Bytes());
  }

  // A state just saved is saved again unchanged, and loads back.
  void roundTrip(int call, const std::vector<uint8_t>& bytes) {
    const char* what = call == 0 ? "component state" : "controller state";
    auto again = rh::Make<rh::MemoryStream>();
    const sb::tresult r = call == 0 ? inst_.component->getState(again.Get()) : inst_.controller->getState(again.Get());
    if (r != sb::kResultOk || again->Bytes() != bytes) fail(std::string("a second save of the ") + what + " differs");
    auto back = rh::Make<rh::MemoryStream>(bytes);
    const sb::tresult l = call == 0 ? inst_.component->setState(back.Get()) : inst_.controller->setState(back.Get());
    if (l != sb::kResultOk) fail(std::string("the ") + what + " just saved does not load: " + std::to_string(l));
  }

  void unitInfo() {
    if (!inst_.units) return;
    auto* u = inst_.units.Get();
    const int32_t a = rng_.chance(60) ? rng_.below(3) - 1 : rng_.oddInt();
    const int32_t b = rng_.chance(60) ? rng_.below(5) - 1 : rng_.oddInt();
    auto name = std::make_unique<sv::TChar[]>(128);
    std::fill_n(name.get(), 128, sv::TChar(0x7777));
    const bool nullName = rng_.chance(10);
    const int call = rng_.below(12);
    note("unit info call %d (%d, %d%s)", call, a, b, nullName ? ", null" : "");
    switch (call) {
      case 0:
        if (u->getUnitCount() < 0) fail("getUnitCount < 0");
        break;
      case 1: {
        if (nullName) {
          code(u->getUnitInfo(a, absent<sv::UnitInfo>()), "getUnitInfo(null)");
          break;
        }
        sv::UnitInfo info;
        rng_.fill(&info, sizeof(info));
        const sb::tresult r = u->getUnitInfo(a, info);
        code(r, "getUnitInfo", {sb::kResultOk, sb::kResultFalse, sb::kInvalidArgument});
        if (r == sb::kResultOk && !terminated(info.name)) fail("getUnitInfo: name without a zero unit");
        break;
      }
      case 2:
        if (u->getProgramListCount() < 0) fail("getProgramListCount < 0");
        break;
      case 3: {
        if (nullName) {
          code(u->getProgramListInfo(a, absent<sv::ProgramListInfo>()), "getProgramListInfo(null)");
          break;
        }
        sv::ProgramListInfo info;
        rng_.fill(&info, sizeof(info));
        const sb::tresult r = u->getProgramListInfo(a, info);
        code(r, "getProgramListInfo", {sb::kResultOk, sb::kResultFalse, sb::kInvalidArgument});
        if (r == sb::kResultOk && (!terminated(info.name) || info.programCount < 0)) fail("getProgramListInfo: odd record");
        break;
      }
      case 4: {
        const sb::tresult r = u->getProgramName(a + 1, b, nullName ? nullptr : name.get());
        code(r, "getProgramName", {sb::kResultOk, sb::kResultFalse, sb::kInvalidArgument});
        if (r == sb::kResultOk && (nullName || !terminated(name.get()))) fail("getProgramName: name without a zero unit");
        break;
      }
      case 5: {
        const char* attrs[] = {"name", "", "MediaType"};
        code(u->getProgramInfo(a, b, rng_.chance(20) ? nullptr : rng_.pick(attrs), nullName ? nullptr : name.get()),
             "getProgramInfo");
        break;
      }
      case 6:
        code(u->hasProgramPitchNames(a, b), "hasProgramPitchNames");
        break;
      case 7:
        code(u->getProgramPitchName(a, b, rng_.oddShort(), nullName ? nullptr : name.get()), "getProgramPitchName");
        break;
      case 8:
        (void)u->getSelectedUnit();
        break;
      case 9:
        code(u->selectUnit(a), "selectUnit", {sb::kResultOk, sb::kInvalidArgument, sb::kResultFalse});
        break;
      case 10: {
        if (nullName) {
          code(u->getUnitByBus(a, b, a, b, absent<sv::UnitID>()), "getUnitByBus(null)");
          break;
        }
        sv::UnitID unit = 0;
        code(u->getUnitByBus(a, b, a, b, unit), "getUnitByBus");
        break;
      }
      default: {
        auto s = rh::Make<rh::MemoryStream>(stateBytes());
        code(u->setUnitProgramData(a, b, nullName ? nullptr : s.Get()), "setUnitProgramData");
        if (s->RefCount() != 1) fail("setUnitProgramData kept a reference on the stream");
        break;
      }
    }
  }

  void midiMapping() {
    if (!inst_.midiMapping) return;
    const int32_t bus = rng_.chance(70) ? rng_.below(2) : rng_.oddInt();
    const int16_t channel = rng_.chance(70) ? int16_t(rng_.below(17)) : rng_.oddShort();
    const int16_t controller = rng_.chance(70) ? int16_t(rng_.below(131)) : rng_.oddShort();
    note("getMidiControllerAssignment(%d, %d, %d)", bus, channel, controller);
    if (rng_.chance(10)) {
      code(inst_.midiMapping->getMidiControllerAssignment(bus, channel, controller, absent<sv::ParamID>()),
           "getMidiControllerAssignment(null)", {sb::kInvalidArgument});
      return;
    }
    sv::ParamID id = 0xDEAD;
    const sb::tresult r = inst_.midiMapping->getMidiControllerAssignment(bus, channel, controller, id);
    code(r, "getMidiControllerAssignment", {sb::kResultOk, sb::kResultFalse});
    if (r == sb::kResultOk && !known(id)) fail("getMidiControllerAssignment gave unknown ID " + std::to_string(id));
  }

  void query() {
    sb::TUID iid;
    const sb::FUID* knownIIDs[] = {&sb::FUnknown::iid, &sv::IComponent::iid, &sv::IAudioProcessor::iid,
                                   &sv::IEditController::iid, &sv::IUnitInfo::iid, &sv::IMidiMapping::iid,
                                   &sb::IPlugView::iid, &sv::IComponentHandler::iid};
    if (rng_.chance(50)) std::memcpy(iid, rng_.pick(knownIIDs)->toTUID(), sizeof(iid));
    else rng_.fill(iid, sizeof(iid));
    sb::FUnknown* on[] = {inst_.component.Get(), inst_.processor.Get(), inst_.controller.Get(), inst_.units.Get(),
                          inst_.midiMapping.Get()};
    sb::FUnknown* obj = rng_.pick(on);
    if (obj == nullptr) return;
    void* out = reinterpret_cast<void*>(1);
    note("queryInterface(%s)", rh::FormatTUID(iid).c_str());
    const sb::tresult r = obj->queryInterface(iid, &out);
    code(r, "queryInterface", {sb::kResultOk, sb::kNoInterface});
    if (r == sb::kResultOk && out != nullptr) static_cast<sb::FUnknown*>(out)->release();
    if (r != sb::kResultOk && out != nullptr) fail("queryInterface failed without clearing its out");
  }

  // --- views -------------------------------------------------------------------------------

  void createView() {
    if (views_.size() >= 3) return;
    const std::string longName(1000, 'e');
    const char* names[] = {"editor", "editor", "editor", "Editor", "", "parameters", "editor\n", longName.c_str(), nullptr};
    const char* name = rng_.pick(names);
    note("createView(%s)", name ? std::string(name).substr(0, 20).c_str() : "null");
    sb::IPlugView* v = inst_.controller->createView(name);
    if (v == nullptr) return;
    note("  view %zu created", views_.size());
    if (name == nullptr || std::strcmp(name, "editor") != 0) fail("createView gave a view for another name");
    View view;
    view.view = rh::Ref<sb::IPlugView>::Adopt(v);
    view.scale = view.view.Query<sb::IPlugViewContentScaleSupport>();
    views_.push_back(std::move(view));
  }

  sb::ViewRect randomRect() {
    const int32_t odd[] = {0, 1, -1, 10, 300, 320, 784, 4000, i32max, i32min, 1 << 20};
    sb::ViewRect r{};
    r.left = rng_.chance(60) ? 0 : rng_.pick(odd);
    r.top = rng_.chance(60) ? 0 : rng_.pick(odd);
    r.right = rng_.chance(50) ? r.left + rng_.below(2000) : rng_.pick(odd);
    r.bottom = rng_.chance(50) ? r.top + rng_.below(2000) : rng_.pick(odd);
    return r;
  }

  void viewCall() {
    if (views_.empty()) return;
    const size_t k = size_t(rng_.below(int(views_.size())));
    sb::IPlugView* v = views_[k].view.Get();
    int call = rng_.below(20);
    if (call == 15 || call == 16) call = 0;  // attach and remove again more often than the rest
    if (call == 17 || call == 18) call = 1;
    switch (call) {
      case 0: {
        // No X server here: only the test editor, which never opens a window, gets a parent.
        void* parent = isEditorClass() && rng_.chance(70) ? reinterpret_cast<void*>(uintptr_t(0x2a00005)) : nullptr;
        const char* types[] = {x11, x11, "HWND", "", nullptr};
        const char* type = rng_.pick(types);
        note("view %zu attached(%p, %s)", k, parent, type ? type : "null");
        const sb::tresult r = v->attached(parent, type);
        code(r, "attached", {sb::kResultOk, sb::kResultFalse, sb::kInvalidArgument});
        if (parent == nullptr && r != sb::kInvalidArgument) fail("attached with parent 0 did not answer kInvalidArgument");
        break;
      }
      case 1:
        note("view %zu removed", k);
        code(v->removed(), "removed", {sb::kResultOk, sb::kResultFalse});
        break;
      case 2: {
        const bool none = rng_.chance(10);
        sb::ViewRect r{-1, -1, -1, -1};
        note("view %zu getSize%s", k, none ? "(null)" : "");
        const sb::tresult res = v->getSize(none ? nullptr : &r);
        code(res, "getSize", {none ? sb::kInvalidArgument : sb::kResultOk});
        break;
      }
      case 3: {
        const bool none = rng_.chance(10);
        sb::ViewRect r = randomRect();
        note("view %zu onSize(%d, %d, %d, %d)%s", k, r.left, r.top, r.right, r.bottom, none ? " null" : "");
        code(v->onSize(none ? nullptr : &r), "onSize", {sb::kResultOk, sb::kResultFalse, sb::kInvalidArgument});
        break;
      }
      case 4: {
        const bool none = rng_.chance(10);
        sb::ViewRect r = randomRect();
        note("view %zu checkSizeConstraint(%d, %d, %d, %d)%s", k, r.left, r.top, r.right, r.bottom, none ? " null" : "");
        code(v->checkSizeConstraint(none ? nullptr : &r), "checkSizeConstraint",
             {sb::kResultOk, sb::kResultFalse, sb::kInvalidArgument});
        break;
      }
      case 5:
        note("view %zu canResize", k);
        code(v->canResize(), "canResize", {sb::kResultOk, sb::kResultFalse});
        break;
      case 6: {
        const int which = rng_.below(3);
        note("view %zu setFrame(%d)", k, which);
        code(v->setFrame(which < 2 ? frames_[size_t(which)].Get() : nullptr), "setFrame", {sb::kResultOk});
        break;
      }
      case 7: {
        const float d = rng_.oddFloat();
        note("view %zu onWheel(%g)", k, double(d));
        code(v->onWheel(d), "onWheel", {sb::kResultOk, sb::kResultFalse});
        break;
      }
      case 8: {
        const sb::char16 key = sb::char16(rng_.chance(50) ? 'a' + rng_.below(26) : rng_.bits());
        const int16_t keyCode = rng_.oddShort(), modifiers = rng_.oddShort();
        note("view %zu onKey(%u, %d, %d)", k, unsigned(key), keyCode, modifiers);
        code(rng_.chance(50) ? v->onKeyDown(key, keyCode, modifiers) : v->onKeyUp(key, keyCode, modifiers), "onKey",
             {sb::kResultOk, sb::kResultFalse});
        break;
      }
      case 9:
        note("view %zu onFocus", k);
        code(v->onFocus(rng_.oddBool()), "onFocus", {sb::kResultOk, sb::kResultFalse});
        break;
      case 10: {
        const char* types[] = {x11, "HWND", "", nullptr, "X11EmbedWindowIDX"};
        const char* type = rng_.pick(types);
        note("view %zu isPlatformTypeSupported(%s)", k, type ? type : "null");
        code(v->isPlatformTypeSupported(type), "isPlatformTypeSupported", {sb::kResultOk, sb::kResultFalse});
        break;
      }
      case 11: {
        if (!views_[k].scale) break;
        const float f = rng_.chance(50) ? float(0.5 + rng_.unit() * 3) : rng_.oddFloat();
        note("view %zu setContentScaleFactor(%g)", k, double(f));
        code(views_[k].scale->setContentScaleFactor(f), "setContentScaleFactor",
             {sb::kResultOk, sb::kResultFalse, sb::kInvalidArgument});
        break;
      }
      case 12: {
        sb::TUID iid;
        const sb::FUID* ids[] = {&sb::FUnknown::iid, &sb::IPlugView::iid, &sb::IPlugViewContentScaleSupport::iid,
                                 &sv::IEditController::iid};
        if (rng_.chance(70)) std::memcpy(iid, rng_.pick(ids)->toTUID(), sizeof(iid));
        else rng_.fill(iid, sizeof(iid));
        const int form = rng_.below(8);  // 0: null iid, 1: null out
        void* out = reinterpret_cast<void*>(1);
        note("view %zu queryInterface(%s, form %d)", k, rh::FormatTUID(iid).c_str(), form);
        const sb::tresult r = v->queryInterface(form == 0 ? nullptr : iid, form == 1 ? nullptr : &out);
        code(r, "view queryInterface", {sb::kResultOk, sb::kNoInterface, sb::kInvalidArgument});
        if (form <= 1 && r != sb::kInvalidArgument) fail("view queryInterface with an absent argument");
        if (r == sb::kResultOk) static_cast<sb::FUnknown*>(out)->release();
        break;
      }
      case 13:
      case 14: {
        note("tick frames");
        for (auto& f : frames_) f->Tick();
        break;
      }
      default:
        note("release view %zu", k);
        views_.erase(views_.begin() + ptrdiff_t(k));
        break;
    }
  }

  // --- the test classes' own switches --------------------------------------------------------

  void testKnobs() {
    if (!cls_.testModule) return;
    if (std::strcmp(cls_.name, "Capable") == 0) {
      auto& j = journalOf(module_);
      j.failTerminate = rng_.chance(30);
      j.failSetProcessing = rng_.chance(20);
      j.latency = rng_.chance(50) ? rng_.below(1000) : rng_.oddInt();
      note("capable: failTerminate %d, failSetProcessing %d, latency %d", j.failTerminate, j.failSetProcessing, j.latency);
      return;
    }
    if (!isEditorClass()) return;
    auto& e = editor();
    e.noEditor = rng_.chance(10);
    e.input = rng_.chance(50);
    e.resizable = rng_.chance(50);
    e.scalable = rng_.chance(50);
    const int32_t sizes[] = {784, 320, 1, 0, -1, i32max, 100};
    e.initialWidth = rng_.chance(70) ? 784 : rng_.pick(sizes);
    e.initialHeight = rng_.chance(70) ? 320 : rng_.pick(sizes);
    e.failAttach = rng_.chance(15);
    e.failResize = rng_.chance(15);
    e.failScale = rng_.chance(15);
    e.keyHandled = rng_.chance(50);
    e.wheelHandled = rng_.chance(50);
    e.constrainWidth = rng_.chance(60) ? 1 + rng_.below(2000) : rng_.pick(sizes);
    e.constrainHeight = rng_.chance(60) ? 1 + rng_.below(2000) : rng_.pick(sizes);
    const int64_t timers[] = {0, 0, 16000000, 1, -1, 1500000};
    e.attachTimerNs = rng_.pick(timers);
    e.faultIn = rng_.chance(10) ? 1 + rng_.below(4) : 0;
    if (e.faultIn) editorFaults_ = true;
    note("editor switches: no %d, in %d, rs %d, sc %d, size %dx%d, fault %d", e.noEditor, e.input, e.resizable,
         e.scalable, e.initialWidth, e.initialHeight, e.faultIn);
  }

  void editorCommand() {
    if (!isEditorClass()) return;
    tm::EditorCommand c{};
    c.op = rng_.below(9);
    c.id = randomID();
    c.value = rng_.oddDouble();
    const int64_t intervals[] = {16000000, 1, 0, -5, 1500000, int64_t(1) << 40};
    c.intervalNs = rng_.pick(intervals);
    c.timer = rng_.below(10) - 1;
    c.width = rng_.chance(70) ? 1 + rng_.below(2000) : rng_.oddInt();
    c.height = rng_.chance(70) ? 1 + rng_.below(2000) : rng_.oddInt();
    note("editor command %d (id %u, value %g, timer %d, %dx%d)", c.op, c.id, c.value, c.timer, c.width, c.height);
    const tm::EditorAnswer a = hosttest::editorCommand(module_, c);
    if (c.op == tm::opNormalized && a.code == tm::codeOK && !(a.value >= 0 && a.value <= 1)) {
      fail("editor Normalized = " + std::to_string(a.value));
    }
  }

  // The host drops its references to the instance (open views keep it) and makes another.
  void churn() {
    note("churn: drop the instance (%zu views open), create another", views_.size());
    if (rng_.chance(50)) views_.clear();
    newInstance();
  }

  // --- after the sequence ------------------------------------------------------------------

  static void sine(float* p, size_t n, double hz) {
    for (size_t i = 0; i < n; ++i) p[i] = float(0.7 * std::sin(double(i) * hz * 2 * std::numbers::pi / 48000));
  }

  // A host's ordinary start, a few blocks and stop: on the instance the sequence left behind,
  // and on a fresh one.
  void ordinaryRun(rh::Instance& i, const char* which) {
    note("ordinary run on the %s instance", which);
    for (int dir : {sv::kInput, sv::kOutput}) i.component->activateBus(sv::kAudio, dir, 0, true);
    const rh::Error err = i.Start(48000, 512);
    if (isFaulty()) {
      if (!err) fail(std::string("Faulty started on the ") + which + " instance");
      i.processor->setProcessing(true);
    } else if (err) {
      fail(std::string("Start on the ") + which + " instance: " + err.Text());
      return;
    }
    for (int k = 0; k < 4; ++k) {
      rh::ProcessBuffers b(256);
      sine(b.Input(0), 256, 220);
      sine(b.Input(1), 256, 330);
      if (k == 1 && !ids_.empty()) b.InputChanges().Add(ids_[0], 100, 0.7);
      const sb::tresult r = i.Process(b);
      if (r != sb::kResultOk) fail(std::string("process on the ") + which + " instance answered " + std::to_string(r));
      for (size_t ch = 0; ch < 2; ++ch) {
        for (float x : b.OutputChannel(ch)) {
          if (!std::isfinite(x)) {
            fail(std::string("non-finite output on the ") + which + " instance");
            return;
          }
        }
      }
    }
    const rh::Error stop = i.Stop();
    if (stop && !isFaulty()) fail(std::string("Stop on the ") + which + " instance: " + stop.Text());
  }

  void finish() {
    step_ = steps;
    if (cls_.testModule) {
      auto& j = journalOf(module_);
      j.failTerminate = 0;
      j.failSetProcessing = 0;
      editor().faultIn = 0;
    }
    if (inst_.component) ordinaryRun(inst_, "used");
    note("release views and instance");
    views_.clear();
    for (auto& f : frames_) {
      if (!f->Timers().empty()) fail("a released view left a timer on the run loop");
      if (f->RefCount() != 1) fail("a released view kept a reference on its frame");
    }
    inst_ = {};
    if (handler_->RefCount() != 1 || plainHandler_->RefCount() != 1) {
      fail("the released instance kept a reference on a component handler");
    }
    newInstance();
    if (inst_.component) ordinaryRun(inst_, "fresh");
    inst_ = {};
  }

  struct View {
    rh::Ref<sb::IPlugView> view;
    rh::Ref<sb::IPlugViewContentScaleSupport> scale;
  };

  rh::Module& module_;
  ClassUnderTest cls_;
  uint64_t seed_;
  Rng rng_;
  rh::Instance inst_;
  std::vector<sv::ParamID> ids_;
  rh::Ref<rh::ComponentHandler> handler_, plainHandler_;
  std::vector<rh::Ref<rh::PlugFrame>> frames_;
  std::vector<View> views_;
  std::vector<std::vector<uint8_t>> states_;
  std::vector<float*> inputChannels_;
  int32_t maxBlock_ = 8192;
  bool sane_ = false;
  int step_ = 0;
  int failures_ = 0;
  int renderedBlocks_ = 0;
  bool editorFaults_ = false;
};

// Runs every seed on one class; panics are expected only where the class throws on purpose.
void runClass(rh::Module& module, ClassUnderTest cls) {
  installCrashReport();
  for (uint64_t seed : seeds) {
    SCOPED_TRACE(std::string(cls.name) + " seed " + std::to_string(seed));
    bool editorFaults = false;
    std::string log;
    int calls = 0, rendered = 0;
    {
      stderrToFile quiet;
      Chaos chaos(module, cls, seed);
      chaos.Run();
      editorFaults = chaos.EditorFaults();
      calls = chaos.Calls();
      rendered = chaos.RenderedBlocks();
      log = quiet.Finish();
    }
    const size_t panics = countOf(log, "nuvrel: panic in ");
    const bool throwsOnPurpose = (cls.testModule && std::strcmp(cls.name, "Faulty") == 0) || editorFaults;
    const bool capable = cls.testModule && std::strcmp(cls.name, "Capable") == 0;
    if (!throwsOnPurpose) {
      EXPECT_EQ(panics, 0u) << "unexpected faults stopped at the boundary:\n" << log.substr(0, 4000);
    }
    if (!throwsOnPurpose && !capable) {
      EXPECT_EQ(log, "") << "unexpected lines on standard error";
    } else if (std::strcmp(cls.name, "Faulty") == 0) {
      EXPECT_GT(panics, 0u) << "the faulty class never threw";
    }
    std::printf("chaos: %s seed %llu: %d calls, %d blocks rendered, %zu logged panics\n", cls.name,
                static_cast<unsigned long long>(seed), calls, rendered, panics);
  }
}

class ChaosProduct : public BundleTest<productBundle> {};
class ChaosTestModule : public BundleTest<testBundle> {};

TEST_F(ChaosProduct, Tarnwick) { runClass(*module, {"Tarnwick", false}); }
TEST_F(ChaosProduct, TarnwickHostControls) { runClass(*module, {"Tarnwick (Host Controls)", false}); }
TEST_F(ChaosProduct, Feldspan) { runClass(*module, {"Feldspan", false}); }
TEST_F(ChaosTestModule, Echo) { runClass(*module, {"Echo", true}); }
TEST_F(ChaosTestModule, Capable) { runClass(*module, {"Capable", true}); }
TEST_F(ChaosTestModule, Faulty) { runClass(*module, {"Faulty", true}); }
TEST_F(ChaosTestModule, Editor) { runClass(*module, {"Editor", true}); }

}  // namespace
}  // namespace nuvrel::hosttest
