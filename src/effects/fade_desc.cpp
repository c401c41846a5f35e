// Fade over the selected range of the selected channel.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// Lets the effect framework run a fade: the request's fade record is filled from a start command's
// mp2 or from a selection, and Make builds the engine from it.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.fade); }
void Select(const Selection& s, EffectRequest& r) {
  // Anything else in r.fade keeps its value.
  r.fade.start = s.start, r.fade.end = s.end, r.fade.channel = s.channel;
}
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  return std::make_unique<FadeEngine>(r.fade);
}

}  // namespace

// Without extern this const would be local to the file. A null processMessage means a failed
// Process shows no box.
extern const EffectDescriptor kFadeEffect = {
    .id = EFFECT_FADE,
    .startCommand = ids::CMD_APPLY_FADE,
    .doneCommand = ids::CMD_FADE_DONE,
    .title = "Fade Volume",
    .startMessage = "Unable to start the Fade effect.  Process terminated.",
    .startTitle = "Fade Volume",
    .processMessage = nullptr,
    .lockCaption = "Fade",
    .scriptTool = "EFFECT",
    .scriptNames = {"FADE"},
    .channels = ChannelScope::Selected,
    .range = RangeScope::Selected,
    .fromCommand = FromCommand,
    .select = Select,
    .makeEngine = Make,
};

}  // namespace effects
