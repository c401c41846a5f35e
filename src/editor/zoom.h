// The waveform view's zoom (frames per pixel) and first visible frame: the limits, the
// pointer that stays put while zooming, and the view that shows a range. Qt-free.
#pragma once
#include <cstdint>

namespace editor {

// The widest view: the whole sample in width pixels (frames ÷ width + 1). The closest is 1:
// the scroll bars hold 2^31 positions, so a frame a pixel is reachable at any length.
std::int32_t WholeZoom(std::int64_t frames, std::int32_t width);
// The first frame kept within 0 .. frames − zoom × width.
std::int64_t LimitFirst(std::int64_t first, std::int64_t frames, std::int32_t zoom, std::int32_t width);
// steps > 0 zooms in (halves the zoom per step), < 0 out (doubles it), within 1 .. high.
std::int32_t StepZoom(std::int32_t zoom, int steps, std::int32_t high);

struct ViewPos {
  std::int32_t zoom = 1;
  std::int64_t first = 0;
};
// The view after changing to newZoom, with the frame under pixel x still under it.
ViewPos ZoomAround(std::int64_t first, std::int32_t zoom, std::int32_t newZoom, std::int32_t x,
                   std::int64_t frames, std::int32_t width);
// The closest view that shows frames a .. b − 1 (either order) whole, centred.
ViewPos ZoomToRange(std::int64_t a, std::int64_t b, std::int64_t frames, std::int32_t width);

}  // namespace editor
