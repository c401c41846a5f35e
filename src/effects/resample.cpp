// Rate and speed change: linear interpolation on a time axis counted in 1/lcm seconds.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "effects/engines.h"

namespace effects {

std::int64_t ResampleEngine::Prepare(const sample::SampleBuffer& in) {
  const std::int64_t S = mode_ == Mode::Rate ? in.format.rate : rate_;
  const std::int64_t T = mode_ == Mode::Rate ? rate_ : in.format.rate;
  if (S <= 0 || T <= 0) return 0;
  const int C = in.format.channels;
  if (C <= 0 || in.Frames() == 0) return 0;
  // 64-bit throughout: the product of the count and the input step overflows 32 bits for
  // long samples with unusual rate pairs.
  const auto s = static_cast<std::uint64_t>(S), t = static_cast<std::uint64_t>(T);
  lcm_ = s / std::gcd(s, t) * t;
  inStep_ = lcm_ / s;
  outStep_ = lcm_ / t;
  std::uint64_t values = static_cast<std::uint64_t>(in.count) * inStep_ / outStep_;
  if (values % C) values += C - values % C;
  return static_cast<std::int64_t>(values);
}

void ResampleEngine::Describe(sample::SampleFormat& f) const {
  if (mode_ == Mode::Rate) f.rate = rate_;
}

ProcessResult ResampleEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                      std::int64_t outCount) {
  const int C = in.format.channels;
  const std::int64_t F = in.count / C;
  const std::int64_t FO = outCount / C;
  if (F == 0 || inStep_ == 0 || outStep_ == 0) return ProcessResult::Failed;
  const std::int16_t* x = in.data;
  const std::uint64_t inStep = inStep_, outStep = outStep_;
  const double inStepD = static_cast<double>(inStep);
  Progress progress(FO);
  for (int c = 0; c < C; ++c) {
    // Past the last frame the last input value stands in.
    auto at = [&](std::int64_t frame) { return x[std::min(frame, F - 1) * C + c]; };
    std::uint64_t t = 0, s = 0;
    std::int32_t e = at(0);
    std::int64_t p = 1;
    if (FO > 0) out[c] = static_cast<std::int16_t>(e);
    t = outStep;
    while (s + inStep <= t) {
      e = at(p++);
      s += inStep;
    }
    for (std::int64_t j = 1; j < FO; ++j) {
      const double num = static_cast<double>(at(p) - e) * static_cast<double>(t - s);
      out[j * C + c] = TruncLow16(e + num / inStepD);
      t += outStep;
      while (s + inStep <= t) {
        e = at(p++);
        s += inStep;
      }
      if (s == t) s = t = 0;
      if (j % 100 == 0) {
        if (c == 0) progress.At(j);
        if (os::StopRequested()) return ProcessResult::Stopped;
      }
    }
  }
  progress.At(FO);
  return ProcessResult::Done;
}

}  // namespace effects
