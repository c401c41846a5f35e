// The low-pass filter on the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// Lets the effect framework run the low-pass filter: the request's lowPass record comes from a
// start command's mp2, or has its channel set from a selection, before Make builds the engine.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.lowPass); }
// The selection's start and end are ignored, as the filter covers the whole length.
void Select(const Selection& s, EffectRequest& r) { r.lowPass.channel = s.channel; }
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<LowPassEngine>(r.lowPass);
}

}  // namespace

// startMessage appears when Prepare returns 0: no rate, channels or frames.
extern const EffectDescriptor kLowPassEffect = {
    .id = EFFECT_LOWPASS,
    .startCommand = ids::CMD_APPLY_LOWPASS,
    .doneCommand = ids::CMD_LOWPASS_DONE,
    .title = "Low Pass Filter",
    .startMessage = "Unable to start the Low Pass filter.  Process terminated.",
    .startTitle = "Low Pass Filter",
    .processMessage = nullptr,
    .lockCaption = "Lowpass",
    .scriptTool = "FILTER",
    .scriptNames = {"LOWPASS"},
    .channels = ChannelScope::Selected,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = Select,
    .makeEngine = Make,
};

}  // namespace effects
