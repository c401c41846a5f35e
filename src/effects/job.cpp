#include "effects/job.h"

#include <cstdlib>
#include <limits>

#include "process/process.h"

namespace effects {

const char* const kMemoryMessage = "Unable to allocate enough memory for the desired operation";
const char* const kNoSampleMessage =
    "No samples currently in memory.  You must first load a sample before using the tools.";
const char* const kInUseMessage = "The samples in memory are currently in use.";

namespace {

using namespace ids;

const EffectInfo kEffects[] = {
    {EFFECT_RATE, CMD_APPLY_RATE, CMD_RATE_DONE, "Change Rate", "Unable to change sampling rate.  Process terminated.",
     "Change Rate", nullptr, "Rate"},
    {EFFECT_VOLUME, CMD_APPLY_VOLUME, CMD_VOLUME_DONE, "Volume Adjustment", nullptr, nullptr, nullptr, "Limit"},
    {EFFECT_VIBRO, CMD_APPLY_VIBRO, CMD_VIBRO_DONE, "Vibro Effect",
     "Error while allocating memory from stack.  Process terminated.", "Vibro Effect", nullptr,
     "Vibro"},
    {EFFECT_BANDPASS, CMD_APPLY_BANDPASS, CMD_BANDPASS_DONE, "Band Pass Filter",
     "Unable to start the Band Pass Filter.  Process terminated.", "Band Pass Filter", nullptr,
     "Bandpass"},
    {EFFECT_LOWPASS, CMD_APPLY_LOWPASS, CMD_LOWPASS_DONE, "Low Pass Filter",
     "Unable to start the Low Pass filter.  Process terminated.", "Low Pass Filter", nullptr,
     "Lowpass"},
    {EFFECT_ECHO, CMD_APPLY_ECHO, CMD_ECHO_DONE, "Echo Effect", "Unable to start the echo effect.  Process terminated.",
     "Echo Effect", "Unable to perform echo effect for this sample.", "Echo"},
    {EFFECT_SPEED, CMD_APPLY_SPEED, CMD_SPEED_DONE, "Change Speed",
     "Unable to change sampling speed.  Process terminated.", "Change Rate", nullptr, "Speed"},
    {EFFECT_DUPLICATE, CMD_APPLY_DUPLICATE, CMD_DUPLICATE_DONE, "Duplicate Channels",
     "Unable to allocate the memory necessary to duplicate the channels.  Process Terminated.",
     "Duplicate Channels", nullptr, "Dupe"},
    {EFFECT_REVERSE, CMD_APPLY_REVERSE, CMD_REVERSE_DONE, "Reverse Samples", nullptr, nullptr, nullptr, "Reverse"},
    {EFFECT_FADE, CMD_APPLY_FADE, CMD_FADE_DONE, "Fade Volume", "Unable to start the Fade effect.  Process terminated.",
     "Fade Volume", nullptr, "Fade"},
    {EFFECT_BALANCE, CMD_APPLY_BALANCE, CMD_BALANCE_DONE, "Balance Channels",
     "Unable to start the Balance effect.  Process terminated.", "Balance Channels", nullptr,
     "Balance"},
    {EFFECT_AVERAGE, CMD_APPLY_AVERAGE, CMD_AVERAGE_DONE, "Average Channels",
     "The source sample must have an even number of channels to start with.  Process "
     "terminated.",
     "Average Channels", "Unable to average the channels for this sample.", "Average"},
    {EFFECT_INVERT, CMD_APPLY_INVERT, CMD_INVERT_DONE, "Invert Samples", nullptr, nullptr, nullptr, "Invert"},
};

constexpr pm::ULONG kBoxStyle = pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE;

void Box(pm::HWND owner, const char* text, const char* title) {
  pm::WinMessageBox(owner ? owner : pm::MainFrame(), text, title, kBoxStyle);
}

// CMD_PROGRESS with 100 puts the main window's normal pointer back.
void NormalPointer() { process::ReportProgress(process::ProgressMode::Post, 100, 100); }

std::int16_t* AllocateOutput(std::int64_t count) {
  if (count <= 0 || count > std::numeric_limits<std::int32_t>::max()) return nullptr;
  return process::AllocateValues(static_cast<std::size_t>(count));
}

void FreeOutput(EffectJob& job) {
  if (job.output) process::FreeValues(job.output, static_cast<std::size_t>(job.outputCount));
  job.output = nullptr;
}

void PostDone(EffectJob& job) {
  if (job.notify) pm::WinPostMsg(job.notify, pm::WM_COMMAND, job.info->doneCommand, 0);
}

// Gives up without touching the sample: the output goes, the pointer is reset and the
// completion is still posted so the notebook returns to idle. The lock is already released.
void Unwind(EffectJob& job) {
  job.engine->Release();
  os::CritSec cs;
  FreeOutput(job);
  NormalPointer();
  PostDone(job);
}

// The job holds the block it was started on, so the same address is the same block.
bool SameSample(const EffectJob& job, const sample::SampleBuffer& in) {
  return in.data.get() == job.input.get() && in.count == job.inputCount &&
         in.format.channels == job.inputFormat.channels && in.format.rate == job.inputFormat.rate;
}

void Worker(EffectJob& job) {
  const EffectInfo& info = *job.info;
  Engine& engine = *job.engine;
  sample::SharedSample& shared = *job.shared;
  process::SampleLock& lock = process::Lock();

  if (!lock.Acquire()) {  // stopped while waiting: the lock was never ours
    Unwind(job);
    return;
  }
  sample::SampleBuffer in = shared.Current();
  // Another operation may have replaced the sample between the start and now; the output
  // was sized for the old one and the borrowed input may be gone.
  if (!SameSample(job, in)) {
    lock.Release();
    Box(0, kInUseMessage, info.title);
    Unwind(job);
    return;
  }

  ProcessResult result;
  if (engine.PreparesInWorker()) {
    std::int64_t count = engine.Prepare(in);
    if (count == kPrepareStopped) {
      lock.Release();
      Unwind(job);
      return;
    }
    if (count == 0) {
      lock.Release();
      Box(job.notify, info.startMessage, info.startTitle);  // a start message: the tools window's
      Unwind(job);
      return;
    }
    job.output = engine.TakeOutput();
    if (!job.output) job.output = AllocateOutput(count);
    if (!job.output) {
      lock.Release();
      // The box before the completion post: the notebook joins this thread on completion,
      // and the box needs the window thread.
      Box(0, kMemoryMessage, info.title);
      Unwind(job);
      return;
    }
    job.outputCount = static_cast<std::int32_t>(count);
  }
  result = engine.Process(in, job.output, job.outputCount);

  if (result != ProcessResult::Done) {
    lock.Release();
    if (result == ProcessResult::Failed && info.processMessage)
      Box(0, info.processMessage, info.title);
    Unwind(job);
    return;
  }

  engine.Release();
  os::CritSec cs;
  if (os::StopRequested()) {  // aborted after the last progress point: keep the sample
    lock.Release();
    FreeOutput(job);
    NormalPointer();
    PostDone(job);
    return;
  }
  sample::SampleFormat format = in.format;
  engine.Describe(format);
  shared.Replace(format, job.outputCount, sample::Comment::Copy(in.comment),
                 sample::Values::Adopt(job.output, static_cast<std::size_t>(job.outputCount)));
  job.output = nullptr;  // it belongs to the sample now
  // Without undo the old block goes now, before the completion, not when the job finishes.
  job.input = nullptr;
  in = sample::SampleBuffer{};
  NormalPointer();
  lock.Release();
  PostDone(job);
}

}  // namespace

const EffectInfo* FindEffect(std::int32_t id) {
  for (const EffectInfo& e : kEffects)
    if (e.id == id) return &e;
  return nullptr;
}

const EffectInfo* FindEffectByCommand(pm::ULONG command) {
  for (const EffectInfo& e : kEffects)
    if (e.startCommand == command || e.doneCommand == command) return &e;
  return nullptr;
}

EffectJob& Job() {
  static EffectJob job;
  return job;
}

int StartJob(EffectJob& job, pm::HWND notify, EffectId id, std::unique_ptr<Engine> engine,
             sample::SharedSample& shared) {
  const EffectInfo* info = FindEffect(id);
  if (!info || !engine) return 1;
  bool idle = false;
  if (!job.busy.compare_exchange_strong(idle, true)) return 1;
  if (job.worker.Joinable()) {  // a finished worker whose completion was not handled yet
    job.busy = false;
    return 1;
  }
  auto refuse = [&](const char* text, const char* title, pm::HWND owner) {
    if (text) Box(owner, text, title);
    engine->Release();
    job.busy = false;
    return 1;
  };

  const sample::SampleBuffer in = shared.Current();
  if (!engine->Validate(in)) return refuse(nullptr, nullptr, 0);

  std::int64_t count = 0;
  std::int16_t* output = nullptr;
  if (engine->AllocatesFirst()) {
    count = in.count;
    output = AllocateOutput(count);
    if (!output) return refuse(kMemoryMessage, info->title, 0);
    if (engine->Prepare(in) == 0) {
      process::FreeValues(output, static_cast<std::size_t>(count));
      return refuse(info->startMessage, info->startTitle, notify);
    }
  } else if (!engine->PreparesInWorker()) {
    count = engine->Prepare(in);
    // Without a start message a count of 0 falls through to the memory message.
    if (count == 0 && info->startMessage) return refuse(info->startMessage, info->startTitle, notify);
    output = AllocateOutput(count);
    if (!output) return refuse(kMemoryMessage, info->title, 0);
  }

  job.engine = std::move(engine);
  job.info = info;
  job.notify = notify;
  job.shared = &shared;
  job.input = in.data;
  job.inputCount = in.count;
  job.inputFormat = in.format;
  job.output = output;
  job.outputCount = static_cast<std::int32_t>(count);

  if (notify) {
    job.runningEffect = id;
    job.worker.Start([&job] { Worker(job); });
  } else {
    job.inlineRun = true;
    Worker(job);
    job.inlineRun = false;
  }
  return 0;
}

void FinishJob(EffectJob& job, bool aborted) {
  // A script's effect still running on its own thread is not ours to finish.
  if (job.inlineRun) return;
  job.worker.Join();
  if (aborted) {
    if (job.engine) job.engine->Release();
    FreeOutput(job);
  }
  job.engine.reset();
  job.info = nullptr;
  job.input = nullptr;
  NormalPointer();
  job.runningEffect = 0;
  job.busy = false;
}

void AbortJob(EffectJob& job) {
  if (job.inlineRun || job.runningEffect == 0) return;
  job.worker.RequestStop();
}

void EndJob(EffectJob& job) {
  if (job.inlineRun) return;
  if (job.worker.Joinable()) {
    job.worker.RequestStop();
    job.worker.Join();
  }
  if (job.runningEffect == 0) return;  // nothing was running
  FinishJob(job, true);
}

}  // namespace effects
