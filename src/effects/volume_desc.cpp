// Volume (the limit page and LIMIT): one multiplier; mp2 points to it (a double).
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.volume); }
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<VolumeEngine>(r.volume); }

}  // namespace

extern const EffectDescriptor kVolumeEffect = {
    EFFECT_VOLUME, ids::CMD_APPLY_VOLUME, ids::CMD_VOLUME_DONE, "Volume Adjustment",
    nullptr, nullptr,
    nullptr, "Limit", "EFFECT", {"LIMIT"},
    ChannelScope::All, RangeScope::Whole, FromCommand, nullptr, Make};

}  // namespace effects
