// Vibro on the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// The command's record brings speed, depth and channel together.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.vibro); }
// Only the channel is taken: the range scope is Whole, so start and end have no part, and speed
// and depth keep what the request already holds.
void Select(const Selection& s, EffectRequest& r) { r.vibro.channel = s.channel; }
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<VibroEngine>(r.vibro);
}

}  // namespace

// The extern gives this const external linkage, which the registry's table needs.
extern const EffectDescriptor kVibroEffect = {
    .id = EFFECT_VIBRO,
    .startCommand = ids::CMD_APPLY_VIBRO,
    .doneCommand = ids::CMD_VIBRO_DONE,
    .title = "Vibro Effect",
    .startMessage = "Error while allocating memory from stack.  Process terminated.",
    .startTitle = "Vibro Effect",
    .processMessage = nullptr,
    .lockCaption = "Vibro",
    .scriptTool = "EFFECT",
    .scriptNames = {"VIBRO"},
    .channels = ChannelScope::Selected,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = Select,
    .makeEngine = Make,
};

}  // namespace effects
