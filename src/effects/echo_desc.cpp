// Echo over every channel; the tail is appended.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

// The copy is shallow: marks and volumes still point at the arrays named in the record, so those
// must stay valid until the engine is built.
bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.echo); }
std::unique_ptr<Engine> Make(const EffectRequest& r) {
  // The EchoEngine constructor copies the slots it uses, so from here on the caller's arrays may
  // change or go.
  return std::make_unique<EchoEngine>(r.echo);
}

}  // namespace

extern const EffectDescriptor kEchoEffect = {
    .id = EFFECT_ECHO,
    .startCommand = ids::CMD_APPLY_ECHO,
    .doneCommand = ids::CMD_ECHO_DONE,
    .title = "Echo Effect",
    .startMessage = "Unable to start the echo effect.  Process terminated.",
    .startTitle = "Echo Effect",
    .processMessage = "Unable to perform echo effect for this sample.",
    .lockCaption = "Echo",
    .scriptTool = "EFFECT",
    .scriptNames = {"ECHO"},
    .channels = ChannelScope::All,
    .range = RangeScope::Whole,
    .fromCommand = FromCommand,
    .select = nullptr,
    .makeEngine = Make,
};

}  // namespace effects
