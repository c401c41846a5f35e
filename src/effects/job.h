// The one background effect operation: start, worker, finish and abort.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "effects/engine.h"
#include "ids.h"
#include "os/thread.h"
#include "pm/api.h"
#include "sample/sample.h"

namespace effects {

enum EffectId : std::int32_t {
  EFFECT_NONE = 0,
  EFFECT_RATE = 98,
  EFFECT_VOLUME = 101,
  EFFECT_VIBRO = 102,
  EFFECT_BANDPASS = 104,
  EFFECT_LOWPASS = 105,
  EFFECT_ECHO = 106,
  EFFECT_SPEED = 107,
  EFFECT_DUPLICATE = 108,
  EFFECT_REVERSE = 109,
  EFFECT_FADE = 110,
  EFFECT_BALANCE = 111,
  EFFECT_AVERAGE = 113,
  EFFECT_INVERT = 118,
};

// Texts of the framework.
extern const char* const kMemoryMessage;    // "Unable to allocate enough memory ..."
extern const char* const kNoSampleMessage;  // "No samples currently in memory. ..."
extern const char* const kInUseMessage;     // "The samples in memory are currently in use."

struct EffectInfo {
  EffectId id;
  pm::ULONG startCommand;
  pm::ULONG doneCommand;
  const char* title;         // used in every message of the effect
  const char* startMessage;  // when Prepare yields nothing; nullptr = none
  const char* startTitle;    // the start message's title (speed change borrows "Change Rate")
  const char* processMessage;  // when Process fails; nullptr = it cannot fail
  const char* lockCaption;   // the page's short title for the in-use test
};
const EffectInfo* FindEffect(std::int32_t id);
// By start or completion command.
const EffectInfo* FindEffectByCommand(pm::ULONG command);

struct EffectJob {
  std::int32_t outputCount = 0;
  std::int16_t* output = nullptr;
  sample::Values input;  // the block the job was started on, held until it is finished
  os::Thread worker;
  std::int32_t runningEffect = 0;  // set while a worker thread runs

  // The parameter block: the engine holds the effect's own parameters.
  std::unique_ptr<Engine> engine;
  const EffectInfo* info = nullptr;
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
