// Volume: one multiplier for every value, clipped to ±32767; and the limit rules.
#include <algorithm>
#include <cstdlib>

#include "effects/engines.h"

namespace effects {

ProcessResult VolumeEngine::Process(const sample::SampleBuffer& in, std::int16_t* out,
                                    std::int64_t outCount) {
  const std::int64_t n = std::min<std::int64_t>(in.count, outCount);
  const std::int16_t* x = in.data;
  const double m = m_;
  Progress progress(n);
  for (std::int64_t i0 = 0; i0 < n; i0 += 100) {
    const std::int64_t i1 = std::min<std::int64_t>(i0 + 100, n);
    // Each product is computed in double and only then cut to 16 bits.
    for (std::int64_t i = i0; i < i1; ++i) out[i] = TruncClip(x[i] * m);
    if (!progress.At(i0)) return ProcessResult::Stopped;
  }
  progress.At(n);
  return ProcessResult::Done;
}

// Measured once per block and kept with it.
std::int32_t SamplePeak(const sample::SampleBuffer& b) {
  if (!b.data) return 0;
  const auto count = static_cast<std::int32_t>(
      std::min<std::size_t>(static_cast<std::size_t>(std::max(b.count, 0)), b.data.size()));
  return b.data.Cache()->Peak(b.data, count);
}

// Whole percent of full scale, rounded down: a peak of 16384 gives 50.
int PeakPosition(std::int32_t peak) { return peak * 100 / 32767; }

// False means the user declined the clipping question; m has been overwritten by then.
bool LimitPageMultiplier(bool fixedMode, int peakPosition, int fixedPosition,
                         bool allowClipping, std::int32_t peak, pm::HWND owner, double& m) {
  if (!fixedMode) {
    // The factor brings the peak to the chosen percentage: position 50 with peak 10000 gives about
    // 1.638. Silence gets 0 to avoid dividing by zero.
    m = peak == 0 ? 0.0 : (peakPosition / 100.0) * 32767.0 / peak;
    return true;
  }
  // The position counts tenths, so 25 means 2.5.
  m = fixedPosition / 10.0;
  if (m * peak >= 32767.0) {
    if (allowClipping) {
      pm::ULONG answer = pm::WinMessageBox(
          owner,
          "Clipping will occur.  To avoid clipping, select the checkbos for \"Allow "
          "Clipping\".\n\nProceed with operation?",
          "Change Volume", pm::MB_YESNO | pm::MB_WARNING | pm::MB_MOVEABLE);
      if (answer != pm::MBID_YES) return false;
    } else {
      // The peak cannot be 0 here, since the product reached 32767.
      m = 32767.0 / peak;
    }
  }
  return true;
}

double ScriptMaxMultiplier(double percent, std::int32_t peak) {
  return peak == 0 ? 0.0 : (percent / 100.0 * 32767.0) / peak;
}

// Divided in floating point, as the page does: an integer quotient silenced a sample holding
// -32768 (factor 0) and left any peak above 16383 untouched (factor 1).
double ScriptMultipleMultiplier(double multiple, std::int32_t peak) {
  if (peak * multiple > 32767.0) return 32767.0 / peak;
  return multiple;
}

}  // namespace effects
