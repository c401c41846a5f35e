// Reverse the selected range of the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// A start command carries the whole range record, channel included, so the current selection is
// not read here.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.range); }
// The end stays the frame after the range, as in Selection.
void Select(const Selection& s, EffectRequest& r) { r.range = {s.start, s.end, s.channel}; }
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<ReverseEngine>(r.range);
}

}  // namespace

// A namespace-scope const has internal linkage by default; extern lets the registry's table refer
// to this one.
extern const EffectDescriptor kReverseEffect = {
    .id = EFFECT_REVERSE,
    .startCommand = ids::CMD_APPLY_REVERSE,
    .doneCommand = ids::CMD_REVERSE_DONE,
    .title = "Reverse Samples",
    .startMessage = nullptr,
    .startTitle = nullptr,
    .processMessage = nullptr,
    .lockCaption = "Reverse",
    .scriptTool = "EFFECT",
    .scriptNames = {"REVERSE"},
    .channels = ChannelScope::Selected,
    .range = RangeScope::Selected,
    .fromCommand = FromCommand,
    .select = Select,
    .makeEngine = Make,
};

}  // namespace effects
