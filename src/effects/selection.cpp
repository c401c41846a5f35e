/*
 * Stores one selection behind one mutex, which each accessor holds for its whole body, so a reader
 * gets start, end and channel from the same moment. Setters store values as given; Clamped puts a
 * copy in order before use.
 */
#include "effects/selection.h"

#include <algorithm>
#include <mutex>

namespace effects {

namespace {
std::mutex g_m;
Selection g_selection;
}  // namespace

const Selection CurrentSelection() { return GetSelection(); }

Selection GetSelection() {
  std::lock_guard<std::mutex> lock(g_m);
  return g_selection;
}

void SetSelection(const Selection& s) {
  std::lock_guard<std::mutex> lock(g_m);
  g_selection = s;
}

void SetSelectionRange(std::int32_t start, std::int32_t end) {
  std::lock_guard<std::mutex> lock(g_m);
  g_selection.start = start;
  g_selection.end = end;
}

void SetSelectionChannel(std::int32_t channel) {
  std::lock_guard<std::mutex> lock(g_m);
  g_selection.channel = channel;
}

void UpdateSelection(const std::function<void(Selection&)>& f) {
  // f runs under this lock, and std::mutex is not recursive.
  std::lock_guard<std::mutex> lock(g_m);
  f(g_selection);
}

Selection Clamped(Selection s, std::int32_t frames, std::int32_t channels) {
  frames = std::max<std::int32_t>(frames, 0);
  // Ordered before clamping: 900..100 in 500 frames becomes 100..500.
  if (s.start > s.end) std::swap(s.start, s.end);
  s.start = std::clamp<std::int32_t>(s.start, 0, frames);
  s.end = std::clamp<std::int32_t>(s.end, 0, frames);
  if (s.channel < 0) s.channel = 0;
  if (channels > 0 && s.channel > channels) s.channel = channels;
  return s;
}

}  // namespace effects
