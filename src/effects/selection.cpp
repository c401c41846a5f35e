/*
 * Holds the process-wide selection and the rule that fits one to a sample. Clamped works on its
 * own copy, so the stored selection keeps its values.
 */
#include "effects/selection.h"

#include <algorithm>

namespace effects {

Selection& CurrentSelection() {
  static Selection selection;
  return selection;
}

Selection Clamped(Selection s, std::int32_t frames, std::int32_t channels) {
  frames = std::max<std::int32_t>(frames, 0);
  if (s.start > s.end) std::swap(s.start, s.end);
  s.start = std::clamp<std::int32_t>(s.start, 0, frames);
  s.end = std::clamp<std::int32_t>(s.end, 0, frames);
  if (s.channel < 0) s.channel = 0;
  if (channels > 0 && s.channel > channels) s.channel = channels;
  return s;
}

}  // namespace effects
