// Invert the selected range of the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// Lets the effect framework run an inversion: a start command's mp2 or a selection supplies the
// range record, which is all the engine gets.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.range); }
// Filled by position, so the order must match the record's fields.
void Select(const Selection& s, EffectRequest& r) { r.range = {s.start, s.end, s.channel}; }
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<InvertEngine>(r.range);
}

}  // namespace

// startMessage stays null so that StartJob answers an empty range with kEmptyRangeMessage.
extern const EffectDescriptor kInvertEffect = {
    .id = EFFECT_INVERT,
    .startCommand = ids::CMD_APPLY_INVERT,
    .doneCommand = ids::CMD_INVERT_DONE,
    .title = "Invert Samples",
    .startMessage = nullptr,
    .startTitle = nullptr,
    .processMessage = nullptr,
    .lockCaption = "Invert",
    .scriptTool = "EFFECT",
    .scriptNames = {"INVERT"},
    .channels = ChannelScope::Selected,
    .range = RangeScope::Selected,
    .fromCommand = FromCommand,
    .select = Select,
    .makeEngine = Make,
};

}  // namespace effects
