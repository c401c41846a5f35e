// Rate change: the sample goes to a new rate; mp2 of the start command is the rate.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) {
  r.rate = static_cast<std::int32_t>(mp2);
  return true;
}
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<ResampleEngine>(ResampleEngine::Mode::Rate, r.rate);
}

}  // namespace

extern const EffectDescriptor kRateEffect = {
    .id = EFFECT_RATE,
    .startCommand = ids::CMD_APPLY_RATE,
    .doneCommand = ids::CMD_RATE_DONE,
    .title = "Change Rate",
    .startMessage = "Unable to change sampling rate.  Process terminated.",
    .startTitle = "Change Rate",
    .processMessage = nullptr,
    .lockCaption = "Rate",
    .scriptTool = "RATE",
    .scriptNames = {},
    .channels = ChannelScope::All,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = nullptr,
    .makeEngine = Make,
};

}  // namespace effects
