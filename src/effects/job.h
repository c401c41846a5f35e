// The one background effect operation: start, worker, finish and abort.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "effects/descriptor.h"
#include "effects/engine.h"
#include "ids.h"
#include "os/thread.h"
#include "pm/api.h"
#include "sample/sample.h"

namespace effects {

// Texts of the framework.
extern const char* const kMemoryMessage;    // "Unable to allocate enough memory ..."
extern const char* const kEmptyRangeMessage;  // "The selected range is empty. ..."
extern const char* const kNoSampleMessage;  // "No samples currently in memory. ..."
extern const char* const kInUseMessage;     // "The samples in memory are currently in use."

struct EffectJob {
  std::int32_t outputCount = 0;
  std::int16_t* output = nullptr;
  sample::Values input;  // the block the job was started on, held until it is finished
  os::Thread worker;
  std::int32_t runningEffect = 0;  // set while a worker thread runs

  // The parameter block: the engine holds the effect's own parameters.
  std::unique_ptr<Engine> engine;
  const EffectDescriptor* info = nullptr;
  pm::HWND notify = 0;
  sample::SharedSample* shared = nullptr;
  sample::SampleFormat inputFormat{};
  std::int32_t inputCount = 0;

  // From a successful start until the finish: only one job at a time, whichever thread
  // starts it (the notebook on the window thread, a script on its own).
  std::atomic<bool> busy{false};
  std::atomic<bool> inlineRun{false};
};

// The one job of the program.
EffectJob& Job();

// The common start operation: 0 = started (or, without a window, run to its end), 1 = refused.
int StartJob(EffectJob& job, pm::HWND notify, EffectId id, std::unique_ptr<Engine> engine,
             sample::SharedSample& shared);
// Back to idle; with aborted set also frees what the parameter block still holds.
void FinishJob(EffectJob& job, bool aborted);
// Asks a running worker to stop and returns at once (the worker may be waiting for the
// window thread in a box). It leaves the sample as it was and posts its completion command
// as usual; handling that command finishes the job.
void AbortJob(EffectJob& job);
// At exit, once nothing waits for the window thread any more: stops the worker, waits for
// it and finishes the job as aborted.
void EndJob(EffectJob& job);

}  // namespace effects
