// Reverse the selected range of the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.range); }
void Select(const Selection& s, EffectRequest& r) { r.range = {s.start, s.end, s.channel}; }
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<ReverseEngine>(r.range); }

}  // namespace

extern const EffectDescriptor kReverseEffect = {
    EFFECT_REVERSE, ids::CMD_APPLY_REVERSE, ids::CMD_REVERSE_DONE, "Reverse Samples",
    nullptr, nullptr,
    nullptr, "Reverse", "EFFECT", {"REVERSE"},
    ChannelScope::Selected, RangeScope::Selected, FromCommand, Select, Make};

}  // namespace effects
