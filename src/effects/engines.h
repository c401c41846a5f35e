// The effect engines and the parameter records the pages and scripts hand them.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/engine.h"
#include "effects/filter_response.h"
#include "pm/api.h"

namespace effects {

// ---- echo ----------------------------------------------------------------------------
constexpr int kEchoSlots = 32;

// What the page passes: its mark and volume arrays and the slot count (32).
struct EchoParams {
  const std::int32_t* marks = nullptr;
  const double* volumes = nullptr;
  std::int32_t slots = kEchoSlots;
};

class EchoEngine : public Engine {
 public:
  // Copies the slots, so marks edited while the job runs do not affect it.
  explicit EchoEngine(const EchoParams& p);
  ~EchoEngine() override { Release(); }
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
  void Release() override;
  bool PreparesInWorker() const override { return true; }
  std::int16_t* TakeOutput() override;


 private:
  // The one pass: Prepare writes the output while it finds its length.
  ProcessResult Run(const sample::SampleBuffer& in);
  bool Reserve(std::int64_t frames, int channels);
  void ApplyTaps(std::int32_t* acc, std::int32_t len, std::int32_t w) const;
  void FreeOutput();
  std::int32_t marks_[kEchoSlots];
  double volumes_[kEchoSlots];
  int slots_ = 0;
  std::int32_t* ring_ = nullptr;
  std::int32_t ringLength_ = 0;
  std::int32_t longest_ = 0;
  std::int32_t delays_[kEchoSlots] = {};
  double factors_[kEchoSlots] = {};
  int taps_ = 0;
  std::int32_t shortest_ = 0;  // the shortest delay a tap reads (0 reads the longest)
  std::int16_t* output_ = nullptr;  // tracked, capacity_ values
  std::int64_t capacity_ = 0;
  std::int64_t values_ = -1;  // the output's length once Prepare ran; -1 = not run
};

// ---- low-pass and band-pass ----------------------------------------------------------
struct LowPassParams {
  float centre = 0.0f;  // Hz
  float gain = 1.0f;
  std::int32_t channel = 0;
};

class LowPassEngine : public Engine {
 public:
  explicit LowPassEngine(const LowPassParams& p) : p_(p) {}
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
  const FilterDesign& Design() const { return design_; }

 private:
  LowPassParams p_;
  FilterDesign design_;
};

struct BandPassParams {
  float start = 0.0f;   // Hz
  float cutoff = 0.0f;  // Hz
  std::int32_t addNoise = 0;  // 16-bit flag in a 32-bit slot
  std::int32_t channel = 0;
};

class BandPassEngine : public Engine {
 public:
  explicit BandPassEngine(const BandPassParams& p) : p_(p) {}
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
  const FilterDesign& Design() const { return design_; }

 private:
  BandPassParams p_;
  FilterDesign design_;
};

// ---- average, duplicate, balance ------------------------------------------------------
// Start command 5381: mp2 low word = output channels, high word = input selection.
struct AverageParams {
  std::int32_t outputs = 1;
  std::int32_t selection = 3;
};

class AverageEngine : public Engine {
 public:
  explicit AverageEngine(const AverageParams& p) : p_(p) {}
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
  void Describe(sample::SampleFormat& f) const override;

 private:
  AverageParams p_;
  int sourceChannels_ = 0;
};

// Start command 5387: mp2 low word = output channels, high word = routing (from stereo).
struct DuplicateParams {
  std::int32_t outputs = 2;
  std::int32_t routing = 165;
};

class DuplicateEngine : public Engine {
 public:
  explicit DuplicateEngine(const DuplicateParams& p) : p_(p) {}
  bool Validate(const sample::SampleBuffer& in) const override;
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
  void Describe(sample::SampleFormat& f) const override { f.channels = static_cast<std::int16_t>(p_.outputs); }

 private:
  DuplicateParams p_;
};

struct BalanceParams {
  std::int32_t start = 0;
  std::int32_t end = 0;  // exclusive
  std::int32_t channel = 0;  // from the editor; not used by the engine
  std::int16_t method = METHOD_LINE;
  std::int16_t direction = DIRECTION_IN;
  std::int16_t percent[4] = {100, 100, 100, 100};
};

class BalanceEngine : public Engine {
 public:
  explicit BalanceEngine(const BalanceParams& p) : p_(p) {}
  bool Validate(const sample::SampleBuffer& in) const override;
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;

 private:
  BalanceParams p_;
};

// ---- volume and fade -----------------------------------------------------------------
class VolumeEngine : public Engine {
 public:
  explicit VolumeEngine(double multiplier) : m_(multiplier) {}
  // No Prepare of its own: the output is as long as the sample.
  std::int64_t Prepare(const sample::SampleBuffer& in) override { return in.count; }
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;

 private:
  double m_;
};

struct FadeParams {
  std::int32_t start = 0;
  std::int32_t end = 0;  // exclusive
  std::int32_t channel = 0;
  std::int16_t direction = DIRECTION_IN;
  std::int16_t method = METHOD_LINE;
};

class FadeEngine : public Engine {
 public:
  explicit FadeEngine(const FadeParams& p) : p_(p) {}
  bool Validate(const sample::SampleBuffer& in) const override;
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;

 private:
  FadeParams p_;
};

// The largest magnitude among the sample's values (−32768 counts as 32768); 0 without data.
std::int32_t SamplePeak(const sample::SampleBuffer& b);
// What the limit page is refreshed with: peak × 100 ÷ 32767.
int PeakPosition(std::int32_t peak);
// The limit page's multiplier. Fixed mode with "Allow Clipping" asks whether to clip
// (owner = the page); false = the user said No and nothing is to start.
bool LimitPageMultiplier(bool fixedMode, int peakPosition, int fixedPosition,
                         bool allowClipping, std::int32_t peak, pm::HWND owner, double& m);
// The script's LIMIT MAX p and LIMIT MULTIPLE x.
double ScriptMaxMultiplier(double percent, std::int32_t peak);
double ScriptMultipleMultiplier(double multiple, std::int32_t peak);

// ---- invert, reverse, vibro ----------------------------------------------------------
struct RangeParams {
  std::int32_t start = 0;
  std::int32_t end = 0;  // exclusive
  std::int32_t channel = 0;
};

class RangeEngine : public Engine {
 public:
  explicit RangeEngine(const RangeParams& p) : p_(p) {}
  bool Validate(const sample::SampleBuffer& in) const override;
  std::int64_t Prepare(const sample::SampleBuffer& in) override;

 protected:
  RangeParams p_;
};

class InvertEngine : public RangeEngine {
 public:
  using RangeEngine::RangeEngine;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
};

class ReverseEngine : public RangeEngine {
 public:
  using RangeEngine::RangeEngine;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
};

struct VibroParams {
  float speed = 0.0f;  // cycles per second
  float depth = 0.5f;  // 0..1
  std::int32_t channel = 0;
};

class VibroEngine : public Engine {
 public:
  explicit VibroEngine(const VibroParams& p) : p_(p) {}
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
  ~VibroEngine() override { Release(); }
  void Release() override;
  bool AllocatesFirst() const override { return true; }

  std::uint32_t Period() const { return period_; }
  const std::int16_t* Table() const { return table_; }
  std::uint32_t TableLength() const { return length_; }

 private:
  VibroParams p_;
  std::int16_t* table_ = nullptr;  // tracked; the first length_ entries of one period
  std::uint32_t length_ = 0;
  std::uint32_t period_ = 0;
  std::uint32_t position_ = 0;
};

// ---- rate and speed change -----------------------------------------------------------
class ResampleEngine : public Engine {
 public:
  // Rate change: the sample goes to rate; speed change: it is taken as recorded at rate.
  enum class Mode { Rate, Speed };
  ResampleEngine(Mode mode, std::int32_t rate) : mode_(mode), rate_(rate) {}
  std::int64_t Prepare(const sample::SampleBuffer& in) override;
  ProcessResult Process(const sample::SampleBuffer& in, std::int16_t* out,
                        std::int64_t outCount) override;
  void Describe(sample::SampleFormat& f) const override;

  std::uint64_t Lcm() const { return lcm_; }
  std::uint64_t InputStep() const { return inStep_; }
  std::uint64_t OutputStep() const { return outStep_; }

 private:
  Mode mode_;
  std::int32_t rate_;
  std::uint64_t lcm_ = 0, inStep_ = 0, outStep_ = 0;
};

}  // namespace effects
