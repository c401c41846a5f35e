// Balance: every channel by its own level, over the selected range.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.balance); }
void Select(const Selection& s, EffectRequest& r) { r.balance.start = s.start, r.balance.end = s.end; }
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<BalanceEngine>(r.balance); }

}  // namespace

extern const EffectDescriptor kBalanceEffect = {
    EFFECT_BALANCE, ids::CMD_APPLY_BALANCE, ids::CMD_BALANCE_DONE, "Balance Channels",
    "Unable to start the Balance effect.  Process terminated.", "Balance Channels",
    nullptr, "Balance", "EFFECT", {"BALANCE2", "BALANCE4"},
    ChannelScope::All, RangeScope::Selected, FromCommand, Select, Make};

}  // namespace effects
