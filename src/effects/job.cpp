#include "effects/job.h"

#include <cstdlib>
#include <limits>

#include "process/process.h"

namespace effects {

const char* const kMemoryMessage = "Unable to allocate enough memory for the desired operation";
const char* const kEmptyRangeMessage =
    "The selected range is empty.  Select the samples to use in the editor first.";
const char* const kNoSampleMessage =
    "No samples currently in memory.  You must first load a sample before using the tools.";
const char* const kInUseMessage = "The samples in memory are currently in use.";

namespace {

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
  const EffectDescriptor& info = *job.info;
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

EffectJob& Job() {
  static EffectJob job;
  return job;
}

int StartJob(EffectJob& job, pm::HWND notify, EffectId id, std::unique_ptr<Engine> engine,
             sample::SharedSample& shared) {
  const EffectDescriptor* info = FindEffect(id);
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
    if (count == 0 && info->startMessage) return refuse(info->startMessage, info->startTitle, notify);
    // An effect on the selected range without a start message (invert, reverse) has nothing
    // to work on: say so rather than blame the memory.
    if (count == 0 && info->range == RangeScope::Selected)
      return refuse(kEmptyRangeMessage, info->title, 0);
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
