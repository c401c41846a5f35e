// The band-pass filter on the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.bandPass); }
void Select(const Selection& s, EffectRequest& r) { r.bandPass.channel = s.channel; }
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<BandPassEngine>(r.bandPass); }

}  // namespace

extern const EffectDescriptor kBandPassEffect = {
    EFFECT_BANDPASS, ids::CMD_APPLY_BANDPASS, ids::CMD_BANDPASS_DONE, "Band Pass Filter",
    "Unable to start the Band Pass Filter.  Process terminated.", "Band Pass Filter",
    nullptr, "Bandpass", "FILTER", {"BANDPASS"},
    ChannelScope::Selected, RangeScope::Whole, FromCommand, Select, Make};

}  // namespace effects
