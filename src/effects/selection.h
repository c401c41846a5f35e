// The editor's selection, shared with the effects, playback and the EDIT commands.
#pragma once
#include <cstdint>

namespace effects {

struct Selection {
  std::int32_t start = 0;    // first frame of the range
  std::int32_t end = 0;      // frame after the range
  std::int32_t channel = 0;  // 0 = all channels, 1 to 4 = that channel only
};

// The one process-wide selection. It outlives the editor dialog.
Selection& CurrentSelection();

}  // namespace effects
