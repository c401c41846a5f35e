// The low-pass and band-pass designs: cascaded second-order sections (Butterworth, from the
// audio-EQ cookbook formulas), and the response they give, which the pages draw.
#pragma once
#include <cstdint>

namespace effects {

// y = b0·x + b1·x[−1] + b2·x[−2] − a1·y[−1] − a2·y[−2]
struct Biquad {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

struct FilterDesign {
  static constexpr int kMaxSections = 4;
  int sections = 0;
  Biquad section[kMaxSections];
  double gain = 1.0;    // multiplies the sections' result
  bool silent = false;  // nothing the filter passes lies below half the rate
};

// Fourth-order Butterworth low-pass: −3 dB at the centre, falling 24 dB per octave above
// it. A centre at or above half the rate passes everything; the gain scales the result.
FilterDesign LowPassDesign(double centre, double gain, double rate);

// A fourth-order Butterworth high-pass at the start and one low-pass at the cutoff (each
// −3 dB at its edge and 24 dB per octave beyond it; an edge at 0 or at or above half the
// rate is left out). Scaled for unity gain at the band's centre ((start + cutoff) ÷ 2, as
// the page shows it, within half the rate), or with addNoise for unity noise gain: white
// noise keeps its power.
FilterDesign BandPassDesign(double start, double cutoff, bool addNoise, double rate);

// The factor the design applies to a tone of hz (0 to half the rate).
double Magnitude(const FilterDesign& d, double hz, double rate);
// The same in decibels (−400 for silence).
double MagnitudeDb(const FilterDesign& d, double hz, double rate);

}  // namespace effects
