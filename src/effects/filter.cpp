// Low-pass and band-pass: cascaded Butterworth sections on the selected channel.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

#include "effects/engines.h"
#include "effects/filter_response.h"

namespace effects {
namespace {
constexpr double kPi = std::numbers::pi;
// The two sections of a fourth-order Butterworth: Q = 1 ÷ (2 cos(π/8)) and 1 ÷ (2 cos(3π/8)).
const double kButterworthQ[2] = {0.54119610014619701, 1.3065629648763766};

enum class Kind { LowPass, HighPass };

Biquad Section(Kind kind, double hz, double rate, double q) {
  const double w0 = 2.0 * kPi * hz / rate;
  const double c = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
  const double a0 = 1.0 + alpha;
  Biquad s;
  if (kind == Kind::LowPass) {
    s.b0 = (1.0 - c) / 2.0 / a0;
    s.b1 = (1.0 - c) / a0;
  } else {
    s.b0 = (1.0 + c) / 2.0 / a0;
    s.b1 = -(1.0 + c) / a0;
  }
  s.b2 = s.b0;
  s.a1 = -2.0 * c / a0;
  s.a2 = (1.0 - alpha) / a0;
  return s;
}

void AddButterworth(FilterDesign& d, Kind kind, double hz, double rate) {
  for (double q : kButterworthQ) d.section[d.sections++] = Section(kind, hz, rate, q);
}

std::complex<double> Response(const FilterDesign& d, double hz, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / rate);  // z^−1
  const std::complex<double> z2 = z1 * z1;
  std::complex<double> h = d.gain;
  for (int i = 0; i < d.sections; ++i) {
    const Biquad& s = d.section[i];
    h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
  }
  return h;
}

// The sum of the squared impulse response of the sections: the power white noise keeps.
// Summed in closed form from the sections' state-space form (x' = A·x + B·u, y = C·x + D·u):
// the sum is D² + C·P·Cᵀ with P = Σ Aⁿ·B·Bᵀ·(Aᵀ)ⁿ, which doubling finds in a few dozen
// steps however slowly the response dies away (a low band at a high rate).
double NoiseGain(const FilterDesign& d) {
  constexpr int kN = 2 * FilterDesign::kMaxSections;
  using Row = std::array<double, kN>;
  using Matrix = std::array<Row, kN>;
  const int n = 2 * d.sections;
  if (n == 0) return 1.0;
  Matrix A{};
  Row B{}, cu{};  // cu, du: the section's input as C·x + D·u
  double du = 1.0;
  for (int k = 0; k < d.sections; ++k) {
    const Biquad& s = d.section[k];
    const int i1 = 2 * k, i2 = i1 + 1;
    Row cy = cu;
    for (double& v : cy) v *= s.b0;
    cy[i1] += 1.0;
    const double dy = s.b0 * du;
    for (int j = 0; j < kN; ++j) {
      A[i1][j] = s.b1 * cu[j] - s.a1 * cy[j];
      A[i2][j] = s.b2 * cu[j] - s.a2 * cy[j];
    }
    A[i1][i2] += 1.0;
    B[i1] = s.b1 * du - s.a1 * dy;
    B[i2] = s.b2 * du - s.a2 * dy;
    cu = cy;
    du = dy;
  }
  auto mul = [n](const Matrix& x, const Matrix& y, bool transposeY) {
    Matrix r{};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k) sum += x[i][k] * (transposeY ? y[j][k] : y[k][j]);
        r[i][j] = sum;
      }
    return r;
  };
  Matrix P{};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) P[i][j] = B[i] * B[j];
  for (int step = 0; step < 80; ++step) {
    const Matrix add = mul(mul(A, P, false), A, true);
    double size = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        P[i][j] += add[i][j];
        size = std::max(size, std::abs(A[i][j]));
      }
    if (size < 1e-30) break;
    A = mul(A, A, false);
  }
  double power = du * du;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) power += cu[i] * P[i][j] * cu[j];
  return power;
}

void CopyInput(const sample::SampleBuffer& in, std::int16_t* out, std::int64_t outCount) {
  std::int64_t n = std::min<std::int64_t>(in.count, outCount);
  if (n > 0) std::memcpy(out, in.data, static_cast<std::size_t>(n) * 2);
}

// G channels (starting at c0) side by side: their recursions are independent, so the
// processor overlaps them. Every result is truncated toward zero and clipped to ±32767.
// The section count is a constant too, so the whole state stays in registers.
template <int G, int S>
bool RunGroup(const FilterDesign& d, const sample::SampleBuffer& in, std::int16_t* out,
              std::int64_t F, int c0, Progress& progress, std::int64_t done) {
  constexpr int kS = S > 0 ? S : 1;
  const int C = in.format.channels;
  const double g = d.silent ? 0.0 : d.gain;
  Biquad b[kS];
  for (int k = 0; k < S; ++k) b[k] = d.section[k];
  double s1[kS][G] = {}, s2[kS][G] = {};
  for (std::int64_t n0 = 0; n0 < F; n0 += 100) {
    if (!progress.At(done + n0 * G)) return false;
    const std::int64_t n1 = std::min<std::int64_t>(n0 + 100, F);
    for (std::int64_t n = n0; n < n1; ++n) {
      const std::int16_t* xi = in.data + n * C + c0;
      std::int16_t* o = out + n * C + c0;
      double v[G];
      for (int i = 0; i < G; ++i) v[i] = xi[i];
      for (int k = 0; k < S; ++k)
        for (int i = 0; i < G; ++i) {
          const double y = b[k].b0 * v[i] + s1[k][i];
          s1[k][i] = b[k].b1 * v[i] - b[k].a1 * y + s2[k][i];
          s2[k][i] = b[k].b2 * v[i] - b[k].a2 * y;
          v[i] = y;
        }
      for (int i = 0; i < G; ++i) o[i] = TruncClip(v[i] * g);
    }
    // A state that has died away to nothing is nothing (no denormal arithmetic in silence).
    for (int k = 0; k < S; ++k)
      for (int i = 0; i < G; ++i) {
        if (std::abs(s1[k][i]) < 1e-200) s1[k][i] = 0.0;
        if (std::abs(s2[k][i]) < 1e-200) s2[k][i] = 0.0;
      }
  }
  return true;
}

template <int G>
bool RunSections(const FilterDesign& d, const sample::SampleBuffer& in, std::int16_t* out,
                 std::int64_t F, int c0, Progress& progress, std::int64_t done) {
  switch (d.silent ? 0 : d.sections) {
    case 0: return RunGroup<G, 0>(d, in, out, F, c0, progress, done);
    case 2: return RunGroup<G, 2>(d, in, out, F, c0, progress, done);
    default: return RunGroup<G, 4>(d, in, out, F, c0, progress, done);
  }
}

bool RunChannels(const FilterDesign& d, const sample::SampleBuffer& in, std::int16_t* out,
                 std::int64_t F, int c0, int G, Progress& progress, std::int64_t done) {
  switch (G) {
    case 1: return RunSections<1>(d, in, out, F, c0, progress, done);
    case 2: return RunSections<2>(d, in, out, F, c0, progress, done);
    case 3: return RunSections<3>(d, in, out, F, c0, progress, done);
    default: return RunSections<4>(d, in, out, F, c0, progress, done);
  }
}

// Runs the design over the selected channels, up to four at a time.
ProcessResult Run(const FilterDesign& d, std::int32_t channel, const sample::SampleBuffer& in,
                  std::int16_t* out, std::int64_t outCount) {
  CopyInput(in, out, outCount);
  const int C = in.format.channels;
  const std::int64_t F = std::min<std::int64_t>(in.count, outCount) / C;
  const ChannelSpan span = SelectedChannels(channel, C);
  const int chosen = span.last - span.first + 1;
  if (F < 1 || chosen < 1) return ProcessResult::Done;
  Progress progress(F * chosen);
  for (int c0 = span.first; c0 <= span.last; c0 += 4) {
    const std::int64_t done = (c0 - span.first) * F;
    if (!RunChannels(d, in, out, F, c0, std::min(4, span.last - c0 + 1), progress, done))
      return ProcessResult::Stopped;
  }
  progress.At(F * chosen);
  return ProcessResult::Done;
}

bool Usable(const sample::SampleBuffer& in) {
  return in.format.rate > 0 && in.format.channels > 0 && in.Frames() > 0;
}

}  // namespace

FilterDesign LowPassDesign(double centre, double gain, double rate) {
  FilterDesign d;
  d.gain = gain;
  if (!(rate > 0.0)) return d;
  if (!(centre < rate / 2.0)) return d;  // the whole band passes (and so does a NaN)
  AddButterworth(d, Kind::LowPass, std::max(centre, 0.0), rate);
  return d;
}

FilterDesign BandPassDesign(double start, double cutoff, bool addNoise, double rate) {
  FilterDesign d;
  if (!(rate > 0.0)) return d;
  if (start > cutoff) std::swap(start, cutoff);
  const double half = rate / 2.0;
  start = std::max(start, 0.0);
  if (!(start < half)) {
    d.silent = true;
    d.gain = 0.0;
    return d;
  }
  if (start > 0.0) AddButterworth(d, Kind::HighPass, start, rate);
  if (cutoff < half) AddButterworth(d, Kind::LowPass, std::max(cutoff, 0.0), rate);
  if (addNoise) {
    const double power = NoiseGain(d);
    d.gain = power > 0.0 ? 1.0 / std::sqrt(power) : 1.0;
  } else {
    const double at = Magnitude(d, (start + std::min(cutoff, half)) / 2.0, rate);
    d.gain = at > 0.0 ? 1.0 / at : 1.0;
  }
  return d;
}

double Magnitude(const FilterDesign& d, double hz, double rate) {
  if (d.silent || !(rate > 0.0)) return 0.0;
  return std::abs(Response(d, hz, rate));
}

double MagnitudeDb(const FilterDesign& d, double hz, double rate) {
  const double m = Magnitude(d, hz, rate);
  return m > 1e-20 ? 20.0 * std::log10(m) : -400.0;
}

std::int64_t LowPassEngine::Prepare(const sample::SampleBuffer& in) {
  if (!Usable(in)) return 0;
  design_ = LowPassDesign(p_.centre, p_.gain, in.format.rate);
  return in.count;
}

ProcessResult LowPassEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                     std::int64_t outCount) {
  return Run(design_, p_.channel, in, out, outCount);
}

std::int64_t BandPassEngine::Prepare(const sample::SampleBuffer& in) {
  if (!Usable(in)) return 0;
  design_ = BandPassDesign(p_.start, p_.cutoff, p_.addNoise != 0, in.format.rate);
  return in.count;
}

ProcessResult BandPassEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                      std::int64_t outCount) {
  return Run(design_, p_.channel, in, out, outCount);
}

}  // namespace effects
