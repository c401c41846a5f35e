// Speed change: the sample is taken as recorded at another rate; mp2 is that rate.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) {
  r.rate = static_cast<std::int32_t>(mp2);
  return true;
}
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<ResampleEngine>(ResampleEngine::Mode::Speed, r.rate);
}

}  // namespace

extern const EffectDescriptor kSpeedEffect = {
    .id = EFFECT_SPEED,
    .startCommand = ids::CMD_APPLY_SPEED,
    .doneCommand = ids::CMD_SPEED_DONE,
    .title = "Change Speed",
    .startMessage = "Unable to change sampling speed.  Process terminated.",
    .startTitle = "Change Rate",
    .processMessage = nullptr,
    .lockCaption = "Speed",
    .scriptTool = "SPEED",
    .scriptNames = {},
    .channels = ChannelScope::All,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = nullptr,
    .makeEngine = Make,
};

}  // namespace effects
