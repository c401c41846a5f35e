// Invert the selected range of the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.range); }
void Select(const Selection& s, EffectRequest& r) { r.range = {s.start, s.end, s.channel}; }
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<InvertEngine>(r.range); }

}  // namespace

extern const EffectDescriptor kInvertEffect = {
    EFFECT_INVERT, ids::CMD_APPLY_INVERT, ids::CMD_INVERT_DONE, "Invert Samples",
    nullptr, nullptr,
    nullptr, "Invert", "EFFECT", {"INVERT"},
    ChannelScope::Selected, RangeScope::Selected, FromCommand, Select, Make};

}  // namespace effects
