/*
 * Works out zoom and scroll position by integer arithmetic, with no stored state. ZoomAround and
 * ZoomToRange settle the zoom first, then pass the start they want through LimitFirst, because the
 * furthest start depends on the zoom. Products of zoom and width are taken in 64 bits, as they can
 * exceed 32.
 */
#include "editor/zoom.h"

#include <algorithm>

namespace editor {

std::int32_t WholeZoom(std::int64_t frames, std::int32_t width) {
  if (width <= 0 || frames <= 0) return 1;
  return static_cast<std::int32_t>(std::min<std::int64_t>(frames / width + 1, INT32_MAX));
}

std::int64_t LimitFirst(std::int64_t first, std::int64_t frames, std::int32_t zoom, std::int32_t width) {
  // Negative when the view is wider than the sample: 1000 frames at zoom 4 in 300 pixels give
  // −200, and the outer max then returns 0.
  std::int64_t last = frames - static_cast<std::int64_t>(std::max(1, zoom)) * std::max(0, width);
  return std::max<std::int64_t>(0, std::min(first, last));
}

std::int32_t StepZoom(std::int32_t zoom, int steps, std::int32_t high) {
  std::int64_t z = std::max(1, zoom);
  for (; steps > 0; --steps) z = std::max<std::int64_t>(1, z / 2);
  // Capping on every pass keeps z from overflowing however many steps come in.
  for (; steps < 0; ++steps) z = std::min<std::int64_t>(z * 2, std::max(1, high));
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(z, std::max(1, high))));
}

ViewPos ZoomAround(std::int64_t first, std::int32_t zoom, std::int32_t newZoom, std::int32_t x,
                   std::int64_t frames, std::int32_t width) {
  ViewPos v;
  v.zoom = std::max(1, newZoom);
  x = std::max(0, std::min(x, width - 1));
  // From first 1000 at zoom 8, pixel 100 is over frame 1800; at zoom 4 the start becomes 1800 −
  // 400 = 1400.
  std::int64_t under = first + static_cast<std::int64_t>(x) * std::max(1, zoom);
  v.first = LimitFirst(under - static_cast<std::int64_t>(x) * v.zoom, frames, v.zoom, width);
  return v;
}

ViewPos ZoomToRange(std::int64_t a, std::int64_t b, std::int64_t frames, std::int32_t width) {
  ViewPos v;
  std::int64_t lo = std::max<std::int64_t>(0, std::min(a, b));
  std::int64_t hi = std::min(frames, std::max(a, b));
  if (width <= 0) return v;
  std::int64_t n = std::max<std::int64_t>(1, hi - lo);
  // The smallest zoom whose width × zoom frames hold the range.
  v.zoom = static_cast<std::int32_t>(std::min<std::int64_t>((n + width - 1) / width, WholeZoom(frames, width)));
  v.zoom = std::max(1, v.zoom);
  std::int64_t span = static_cast<std::int64_t>(v.zoom) * width;
  // Half the spare frames go before lo: 1000 frames in 300 pixels take zoom 4, span 1200, so the
  // view starts 100 early.
  v.first = LimitFirst(lo - (span - n) / 2, frames, v.zoom, width);
  return v;
}

}  // namespace editor
