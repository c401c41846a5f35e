// Volume (the limit page and LIMIT): one multiplier; mp2 points to it (a double).
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.volume); }
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<VolumeEngine>(r.volume);
}

}  // namespace

extern const EffectDescriptor kVolumeEffect = {
    .id = EFFECT_VOLUME,
    .startCommand = ids::CMD_APPLY_VOLUME,
    .doneCommand = ids::CMD_VOLUME_DONE,
    .title = "Volume Adjustment",
    .startMessage = nullptr,
    .startTitle = nullptr,
    .processMessage = nullptr,
    .lockCaption = "Limit",
    .scriptTool = "EFFECT",
    .scriptNames = {"LIMIT"},
    .channels = ChannelScope::All,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = nullptr,
    .makeEngine = Make,
};

}  // namespace effects
