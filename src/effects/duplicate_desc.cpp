// Duplicate channels; mp2 low word = output channels, high word = routing.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// The words fill outputs and then routing, so the order of those fields in DuplicateParams
// matters: mp2 0x00A50004 gives 4 outputs and routing 165. This never fails, even for 0;
// DuplicateEngine::Validate checks the output count later.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return WordsFrom(mp2, r.duplicate); }
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<DuplicateEngine>(r.duplicate);
}

}  // namespace

// With select null, TakeSelection returns early and leaves the request as it was.
extern const EffectDescriptor kDuplicateEffect = {
    .id = EFFECT_DUPLICATE,
    .startCommand = ids::CMD_APPLY_DUPLICATE,
    .doneCommand = ids::CMD_DUPLICATE_DONE,
    .title = "Duplicate Channels",
    .startMessage =
        "Unable to allocate the memory necessary to duplicate the channels.  Process Terminated.",
    .startTitle = "Duplicate Channels",
    .processMessage = nullptr,
    .lockCaption = "Dupe",
    .scriptTool = "DUPE",
    .scriptNames = {},
    .channels = ChannelScope::All,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = nullptr,
    .makeEngine = Make,
};

}  // namespace effects
