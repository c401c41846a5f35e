// Worker threads with a stop request.
//
// A worker is never killed: a stop request is set and the worker checks it at its
// progress points (StopRequested() on its own thread) and unwinds with the same visible
// result a kill had. Every thread is joined.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace os {

class Thread {
 public:
  Thread() = default;
  ~Thread();  // requests stop and joins
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts fn on a new thread; fails (false) while a previous thread is still joinable.
  bool Start(std::function<void()> fn);
  void RequestStop();
  void Join();
  // Blocks until fn has returned (the thread itself may still be ending; Join for that).
  void WaitEnded();
  // True from Start until fn has returned.
  bool Running() const;
  bool Joinable() const { return thread_.joinable(); }
  std::thread::native_handle_type NativeHandle() { return thread_.native_handle(); }

 private:
  struct State {
    std::mutex m;
    std::condition_variable ended;
    std::atomic<bool> running{false};
  };
  std::shared_ptr<State> state_;
  std::jthread thread_;
};

// True when the calling thread was started by os::Thread (or runs an os::Worker job) and
// its stop was requested.
bool StopRequested();
// The calling thread's stop token (one that never stops on other threads): a wait on a
// condition_variable_any with it wakes at once when the stop is requested.
std::stop_token CurrentStopToken();

// One long-lived thread for a window that restarts a job often: each Post asks the job
// running to stop (it sees StopRequested()) and replaces a job not begun yet, so the
// window thread never waits for a job to end.
class Worker {
 public:
  Worker() = default;
  ~Worker();  // stops the job and joins the thread
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(std::function<void()> job);
  // Asks the running job to stop and drops one waiting; returns at once.
  void Cancel();
  // Blocks until no job runs or waits.
  void WaitIdle();

 private:
  void Loop(std::stop_token stop);
  std::mutex m_;
  std::condition_variable_any cv_;
  std::function<void()> next_;
  std::stop_source current_;
  bool busy_ = false;
  std::jthread thread_;
};

// Tells waiters on other threads that something they watch has changed. A waiter takes
// Seen() before it tests its condition and waits for a change after that, so a change made
// between the test and the wait is not lost.
class ChangeSignal {
 public:
  unsigned Seen() const;
  void Notify();
  // Waits for a change after `seen`, at most `timeout`, and not past the calling thread's
  // stop. True when there was a change.
  bool WaitAfter(unsigned seen, std::chrono::milliseconds timeout);

 private:
  mutable std::mutex m_;
  std::condition_variable_any cv_;
  unsigned generation_ = 0;
};

// The process critical section: guards the sample record switch and the few other
// places that must not be seen half done. Recursive, like the original.
void EnterCritSec();
void ExitCritSec();
struct CritSec {
  CritSec() { EnterCritSec(); }
  ~CritSec() { ExitCritSec(); }
  CritSec(const CritSec&) = delete;
  CritSec& operator=(const CritSec&) = delete;
};

void Sleep(unsigned milliseconds);
// Sleeps, or less when the calling thread's stop is requested (then false).
bool Pause(unsigned milliseconds);

// Zero-filled read/write memory committed straight from the system (not the heap).
void* CommitMemory(std::size_t bytes);
// 0 = released, 1 = the system refused.
int ReleaseMemory(void* block, std::size_t bytes);
// A committed block grown (new bytes zero-filled) or shrunk, moved when it has to be;
// nullptr leaves the old block as it was.
void* ResizeMemory(void* block, std::size_t bytes);

// Run-time library loading.
void* LoadModule(const char* name);
void* QueryProcAddr(void* module, const char* symbol);
void FreeModule(void* module);

}  // namespace os
