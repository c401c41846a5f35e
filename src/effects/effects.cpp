/*
 * Carries an effect from request to finished job: the request's id picks a descriptor, whose
 * factory builds the engine that StartEffect hands to the job. Tools pages enter through
 * HandleStartCommand and finish when the completion command reaches HandleDoneCommand; scripts do
 * both in one RunEffect call. TakeSelection has to come before the start, because the engine is
 * built from the request as it then stands.
 */
#include "effects/effects.h"

#include "process/process.h"

namespace effects {

std::unique_ptr<Engine> MakeEngine(const EffectRequest& r) {
  const EffectDescriptor* d = FindEffect(r.id);
  return d ? d->makeEngine(r) : nullptr;
}

void TakeSelection(EffectRequest& r, const Selection& s, const sample::SampleBuffer& b) {
  const EffectDescriptor* d = FindEffect(r.id);
  if (!d || !d->select) return;
  Selection part = Clamped(s, b.Frames(), b.format.channels);
  if (d->channels == ChannelScope::All) part.channel = 0;
  if (d->range == RangeScope::Whole) part.start = 0, part.end = b.Frames();
  d->select(part, r);
}

int StartEffect(EffectJob& job, pm::HWND notify, const EffectRequest& r,
                sample::SharedSample& shared) {
  return StartJob(job, notify, r.id, MakeEngine(r), shared);
}

void FinishEffect(EffectJob& job, bool aborted) { FinishJob(job, aborted); }
void AbortEffect(EffectJob& job) { AbortJob(job); }
void EndEffect(EffectJob& job) { EndJob(job); }

int RunEffect(const EffectRequest& r, sample::SharedSample& shared) {
  EffectJob& job = Job();
  if (StartEffect(job, 0, r, shared) != 0) return 1;
  // Without a window the worker has already run to its end here, so the job can be finished at
  // once.
  FinishEffect(job, false);
  return 0;
}

bool RequestFromCommand(pm::ULONG command, pm::MPARAM mp2, EffectRequest& r) {
  const EffectDescriptor* d = FindEffectByCommand(command);
  // The lookup also matches completion commands, which must not start anything.
  if (!d || d->startCommand != command) return false;
  r = EffectRequest{};
  r.id = d->id;
  return d->fromCommand(mp2, r);
}

bool HandleStartCommand(EffectJob& job, pm::HWND tools, pm::ULONG command, pm::MPARAM mp2,
                        sample::SharedSample& shared) {
  bool started = false;
  EffectRequest r;
  if (shared.Current().count == 0) {
    pm::WinMessageBox(tools, kNoSampleMessage, "Tools",
                      pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
  } else if (RequestFromCommand(command, mp2, r)) {
    started = StartEffect(job, tools, r, shared) == 0;
  }
  // Reached on refusal too, so the pointer is restored either way.
  process::ReportProgress(process::ProgressMode::Send, 100, 100);
  return started;
}

bool HandleDoneCommand(EffectJob& job, pm::ULONG command) {
  const EffectDescriptor* d = FindEffectByCommand(command);
  // A completion left over from another effect must not finish the job running now.
  if (!d || d->doneCommand != command || job.runningEffect != d->id) return false;
  FinishJob(job, false);
  return true;
}

}  // namespace effects
