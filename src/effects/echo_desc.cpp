// Echo over every channel; the tail is appended.
#include "effects/effects.h"
#include "ids.h"

namespace effects {
namespace {

bool FromCommand(pm::MPARAM mp2, EffectRequest& r) { return RecordFrom(mp2, r.echo); }
std::unique_ptr<Engine> Make(const EffectRequest& r) { return std::make_unique<EchoEngine>(r.echo); }

}  // namespace

extern const EffectDescriptor kEchoEffect = {
    EFFECT_ECHO, ids::CMD_APPLY_ECHO, ids::CMD_ECHO_DONE, "Echo Effect",
    "Unable to start the echo effect.  Process terminated.", "Echo Effect",
    "Unable to perform echo effect for this sample.", "Echo", "EFFECT", {"ECHO"},
    ChannelScope::All, RangeScope::Whole, FromCommand, nullptr, Make};

}  // namespace effects
