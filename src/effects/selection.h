// The editor's selection, shared with the effects, playback and the EDIT commands.
#pragma once
#include <cstdint>
#include <functional>

namespace effects {

struct Selection {
  std::int32_t start = 0;    // first frame of the range
  std::int32_t end = 0;      // frame after the range
  std::int32_t channel = 0;  // 0 = all channels, 1 to 4 = that channel only
};

// The one process-wide selection. It outlives the editor dialog. The script thread (EDIT,
// the command line) and the window thread (the editor's marks and fields, the pages) both
// change it, so it is never reached by reference: a reader takes a copy, a writer replaces
// it (or part of it) in one locked step.
Selection GetSelection();
void SetSelection(const Selection& s);
void SetSelectionRange(std::int32_t start, std::int32_t end);  // the channel stays
void SetSelectionChannel(std::int32_t channel);                  // the range stays
// A read-modify-write in one step; f must not call back into the selection.
void UpdateSelection(const std::function<void(Selection&)>& f);
// A copy, as GetSelection; read-only, so no caller can change the selection through it.
const Selection CurrentSelection();

// What an operation or effect may use of a selection on a sample of `frames` frames and
// `channels` channels: a reversed range in order, both ends within 0..frames, a channel
// beyond the sample's last one limited to it (a negative one means all). A selection kept
// from an older sample, or typed by a script, can never reach outside the block.
Selection Clamped(Selection s, std::int32_t frames, std::int32_t channels);

}  // namespace effects
