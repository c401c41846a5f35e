// Average channels; mp2 low word = output channels, high word = input selection.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// Unpacks into r.average, the one field Make reads, and hands back the result of WordsFrom.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return WordsFrom(mp2, r.average); }
// The caller owns the new engine.
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<AverageEngine>(r.average);
}

}  // namespace

// The extern is needed because a const at namespace scope is otherwise local to its source file.
// Both functions above are local too, so other files reach them through these pointers. Designated
// initializers must keep the order in which the struct declares its members.
extern const EffectDescriptor kAverageEffect = {
    .id = EFFECT_AVERAGE,
    .startCommand = ids::CMD_APPLY_AVERAGE,
    .doneCommand = ids::CMD_AVERAGE_DONE,
    .title = "Average Channels",
    .startMessage =
        "The source sample must have an even number of channels to start with.  Process "
        "terminated.",
    .startTitle = "Average Channels",
    .processMessage = "Unable to average the channels for this sample.",
    .lockCaption = "Average",
    .scriptTool = "AVERAGE",
    .scriptNames = {},
    .channels = ChannelScope::All,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = nullptr,
    .makeEngine = Make,
};

}  // namespace effects
