/*
 * Builds the engine for a requested effect and takes it through the start, finish, abort and end
 * calls of the job functions. A window command is decoded into a request and started if the sample
 * is not empty; the worker later posts the completion command, and handling that finishes the job.
 * A script request runs to its end on the caller's thread instead. Either way a started job stays
 * busy until it is finished, and no other start is accepted before then.
 */
#include "effects/effects.h"

#include "process/process.h"

namespace effects {

// An id without an engine yields null, which StartJob refuses before it marks the job busy.
std::unique_ptr<Engine> MakeEngine(const EffectRequest& r) {
  switch (r.id) {
    case EFFECT_ECHO: return std::make_unique<EchoEngine>(r.echo);
    case EFFECT_LOWPASS: return std::make_unique<LowPassEngine>(r.lowPass);
    case EFFECT_BANDPASS: return std::make_unique<BandPassEngine>(r.bandPass);
    case EFFECT_AVERAGE: return std::make_unique<AverageEngine>(r.average);
    case EFFECT_DUPLICATE: return std::make_unique<DuplicateEngine>(r.duplicate);
    case EFFECT_BALANCE: return std::make_unique<BalanceEngine>(r.balance);
    case EFFECT_VOLUME: return std::make_unique<VolumeEngine>(r.volume);
    case EFFECT_FADE: return std::make_unique<FadeEngine>(r.fade);
    case EFFECT_INVERT: return std::make_unique<InvertEngine>(r.range);
    case EFFECT_REVERSE: return std::make_unique<ReverseEngine>(r.range);
    case EFFECT_VIBRO: return std::make_unique<VibroEngine>(r.vibro);
    case EFFECT_RATE:
      return std::make_unique<ResampleEngine>(ResampleEngine::Mode::Rate, r.rate);
    case EFFECT_SPEED:
      return std::make_unique<ResampleEngine>(ResampleEngine::Mode::Speed, r.rate);
    default: return nullptr;
  }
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
  // A refused start must not reach FinishEffect, which could join and clear another job that is
  // still running. With window 0 the worker has already returned here, and finishing frees the job
  // for the next start.
  if (StartEffect(job, 0, r, shared) != 0) return 1;
  FinishEffect(job, false);
  return 0;
}

bool RequestFromCommand(pm::ULONG command, pm::MPARAM mp2, EffectRequest& r) {
  const EffectInfo* info = FindEffectByCommand(command);
  // The lookup also matches completion commands; the second test keeps one from being taken as a
  // start.
  if (!info || info->startCommand != command) return false;
  r = EffectRequest{};
  r.id = info->id;
  // For example, 0x00020001 gives low 1 and high 2: average to one output with input selection 2.
  const auto low = static_cast<std::int32_t>(mp2 & 0xFFFF);
  const auto high = static_cast<std::int32_t>((mp2 >> 16) & 0xFFFF);
  const void* record = reinterpret_cast<const void*>(mp2);
  switch (info->id) {
    case EFFECT_RATE:
    case EFFECT_SPEED: r.rate = static_cast<std::int32_t>(mp2); return true;
    case EFFECT_AVERAGE: r.average = {low, high}; return true;
    case EFFECT_DUPLICATE: r.duplicate = {low, high}; return true;
    default: break;
  }
  // Tested after the value effects have returned, since a zero mp2 is a number for them but a null
  // address here. By now r is already reset and holds the id, so callers must go by the result.
  if (!record) return false;
  switch (info->id) {
    case EFFECT_VOLUME: r.volume = *static_cast<const double*>(record); break;
    case EFFECT_ECHO: r.echo = *static_cast<const EchoParams*>(record); break;
    case EFFECT_LOWPASS: r.lowPass = *static_cast<const LowPassParams*>(record); break;
    case EFFECT_BANDPASS: r.bandPass = *static_cast<const BandPassParams*>(record); break;
    case EFFECT_BALANCE: r.balance = *static_cast<const BalanceParams*>(record); break;
    case EFFECT_FADE: r.fade = *static_cast<const FadeParams*>(record); break;
    case EFFECT_INVERT:
    case EFFECT_REVERSE: r.range = *static_cast<const RangeParams*>(record); break;
    case EFFECT_VIBRO: r.vibro = *static_cast<const VibroParams*>(record); break;
    default: return false;
  }
  return true;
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
  process::ReportProgress(process::ProgressMode::Send, 100, 100);
  return started;
}

bool HandleDoneCommand(EffectJob& job, pm::ULONG command) {
  const EffectInfo* info = FindEffectByCommand(command);
  // FinishJob joins the worker, so acting on a command of another effect would block until the
  // running one ends. It also sets runningEffect to 0, which rejects a repeated completion while
  // nothing runs.
  if (!info || info->doneCommand != command || job.runningEffect != info->id) return false;
  FinishJob(job, false);
  return true;
}

}  // namespace effects
