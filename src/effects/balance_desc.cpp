// Balance: every channel by its own level, over the selected range.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// The page's record is copied whole, its range included; a null mp2 gives false and nothing
// starts.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.balance); }
void Select(const Selection& s, EffectRequest& r) {
  // Only the range is replaced, already clamped by TakeSelection; method, direction and
  // percentages stay as the request set them.
  r.balance.start = s.start, r.balance.end = s.end;
}
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<BalanceEngine>(r.balance);
}

}  // namespace

// Without extern a const at namespace scope would be private to this file, and registry.cpp could
// not list it.
extern const EffectDescriptor kBalanceEffect = {
    .id = EFFECT_BALANCE,
    .startCommand = ids::CMD_APPLY_BALANCE,
    .doneCommand = ids::CMD_BALANCE_DONE,
    .title = "Balance Channels",
    .startMessage = "Unable to start the Balance effect.  Process terminated.",
    .startTitle = "Balance Channels",
    .processMessage = nullptr,
    .lockCaption = "Balance",
    .scriptTool = "EFFECT",
    .scriptNames = {"BALANCE2", "BALANCE4"},
    .channels = ChannelScope::All,
    .range = RangeScope::Selected,
    .fromCommand = FromCommand,
    .select = Select,
    .makeEngine = Make,
};

}  // namespace effects
