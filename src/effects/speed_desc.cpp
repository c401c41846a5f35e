// Speed change: the sample is taken as recorded at another rate; mp2 is that rate.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) {
  r.rate = static_cast<std::int32_t>(mp2);
  return true;
}
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<ResampleEngine>(ResampleEngine::Mode::Speed, r.rate); }

}  // namespace

extern const EffectDescriptor kSpeedEffect = {
    EFFECT_SPEED, ids::CMD_APPLY_SPEED, ids::CMD_SPEED_DONE, "Change Speed",
    "Unable to change sampling speed.  Process terminated.", "Change Rate",
    nullptr, "Speed", "SPEED", {},
    ChannelScope::All, RangeScope::Whole, FromCommand, nullptr, Make};

}  // namespace effects
