// Starting any effect by its id: what a tools page or a TOOLS script command calls.
#pragma once
#include <cstdint>
#include <memory>

#include "effects/engines.h"
#include "effects/job.h"
#include "effects/selection.h"

namespace effects {

// One effect and its parameters, typed; only the member of id's effect is read.
struct EffectRequest {
  EffectId id = EFFECT_NONE;
  EchoParams echo;
  LowPassParams lowPass;
  BandPassParams bandPass;
  AverageParams average;
  DuplicateParams duplicate;
  BalanceParams balance;
  double volume = 1.0;  // the multiplier
  FadeParams fade;
  RangeParams range;  // invert and reverse
  VibroParams vibro;
  std::int32_t rate = 0;  // rate change: the new rate; speed change: the pretended rate
};

// The engine of the request's effect (its descriptor's factory); nullptr for an unknown id.
std::unique_ptr<Engine> MakeEngine(const EffectRequest& r);

// Fills the request's channel and range from a selection, as far as the effect's scopes take
// them: the selection is first kept within the sample (Clamped).
void TakeSelection(EffectRequest& r, const Selection& s, const sample::SampleBuffer& b);

// The one start function: the tools window calls it for the pages, the TOOLS commands
// through RunEffect. With a notification window the worker runs on its own thread and posts the effect's
// completion command there; with 0 it runs to its end on the calling thread.
// 0 = started (or run), 1 = refused.
int StartEffect(EffectJob& job, pm::HWND notify, const EffectRequest& r,
                sample::SharedSample& shared = sample::Shared());
void FinishEffect(EffectJob& job, bool aborted);
void AbortEffect(EffectJob& job);  // a request: see AbortJob
void EndEffect(EffectJob& job);    // at exit: see EndJob

// For scripts: start without a window and finish. 0 = the effect ran (it may still have
// failed and said so in its own message box), 1 = refused.
int RunEffect(const EffectRequest& r, sample::SharedSample& shared = sample::Shared());

// The tools notebook's side of the commands.
// Decodes a start command's mp2: a value (rate, speed, average, duplicate) or the address of
// the page's record. False for an unknown command or a missing record.
bool RequestFromCommand(pm::ULONG command, pm::MPARAM mp2, EffectRequest& r);
// Refuses with "No samples currently in memory..." when the sample is empty, otherwise starts
// the effect with the tools window as notification window; then restores the pointer.
// True when a job started (the "~Abort" button is to be enabled).
bool HandleStartCommand(EffectJob& job, pm::HWND tools, pm::ULONG command, pm::MPARAM mp2,
                        sample::SharedSample& shared = sample::Shared());
// Finishes the job a completion command belongs to; false for a stale or foreign command.
bool HandleDoneCommand(EffectJob& job, pm::ULONG command);

}  // namespace effects
