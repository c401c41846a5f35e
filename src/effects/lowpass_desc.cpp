// The low-pass filter on the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.lowPass); }
void Select(const Selection& s, EffectRequest& r) { r.lowPass.channel = s.channel; }
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<LowPassEngine>(r.lowPass); }

}  // namespace

extern const EffectDescriptor kLowPassEffect = {
    EFFECT_LOWPASS, ids::CMD_APPLY_LOWPASS, ids::CMD_LOWPASS_DONE, "Low Pass Filter",
    "Unable to start the Low Pass filter.  Process terminated.", "Low Pass Filter",
    nullptr, "Lowpass", "FILTER", {"LOWPASS"},
    ChannelScope::Selected, RangeScope::Whole, FromCommand, Select, Make};

}  // namespace effects
