// Worker threads with a stop request.
//
// A worker is never killed: a stop request is set and the worker checks it at its
// progress points (StopRequested() on its own thread) and unwinds with the same visible
// result a kill had. Every thread is joined.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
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
  // True from Start until fn has returned.
  bool Running() const;
  bool Joinable() const { return thread_.joinable(); }
  std::thread::native_handle_type NativeHandle() { return thread_.native_handle(); }

 private:
  struct State {
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
  friend bool StopRequested();
};

// True when the calling thread was started by os::Thread and its stop was requested.
bool StopRequested();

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
