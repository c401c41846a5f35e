// Vibro on the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.vibro); }
void Select(const Selection& s, EffectRequest& r) { r.vibro.channel = s.channel; }
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<VibroEngine>(r.vibro); }

}  // namespace

extern const EffectDescriptor kVibroEffect = {
    EFFECT_VIBRO, ids::CMD_APPLY_VIBRO, ids::CMD_VIBRO_DONE, "Vibro Effect",
    "Error while allocating memory from stack.  Process terminated.", "Vibro Effect",
    nullptr, "Vibro", "EFFECT", {"VIBRO"},
    ChannelScope::Selected, RangeScope::Whole, FromCommand, Select, Make};

}  // namespace effects
