// The band-pass filter on the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.bandPass); }
// bandPass.start is a frequency in Hz, not a frame, so the selection's start must not be copied
// here. Only the channel is taken; the record's frequencies and noise flag stay.
void Select(const Selection& s, EffectRequest& r) { r.bandPass.channel = s.channel; }
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<BandPassEngine>(r.bandPass);
}

}  // namespace

// RangeScope::Whole makes TakeSelection widen the range to the full sample, while
// ChannelScope::Selected lets the clamped channel through to Select.
extern const EffectDescriptor kBandPassEffect = {
    .id = EFFECT_BANDPASS,
    .startCommand = ids::CMD_APPLY_BANDPASS,
    .doneCommand = ids::CMD_BANDPASS_DONE,
    .title = "Band Pass Filter",
    .startMessage = "Unable to start the Band Pass Filter.  Process terminated.",
    .startTitle = "Band Pass Filter",
    .processMessage = nullptr,
    .lockCaption = "Bandpass",
    .scriptTool = "FILTER",
    .scriptNames = {"BANDPASS"},
    .channels = ChannelScope::Selected,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = Select,
    .makeEngine = Make,
};

}  // namespace effects
