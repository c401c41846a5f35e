#include "os/thread.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <chrono>
#include <cstdint>

namespace os {
namespace {
thread_local std::stop_token t_stop;
std::recursive_mutex g_crit;
}  // namespace

Thread::~Thread() {
  RequestStop();
  Join();
}

bool Thread::Start(std::function<void()> fn) {
  if (thread_.joinable()) return false;
  state_ = std::make_shared<State>();
  state_->running = true;
  auto state = state_;
  thread_ = std::jthread([state, fn = std::move(fn)](std::stop_token stop) {
    t_stop = stop;
    fn();
    t_stop = {};
    std::lock_guard<std::mutex> l(state->m);
    state->running = false;
    state->ended.notify_all();
  });
  return true;
}

void Thread::RequestStop() { thread_.request_stop(); }

void Thread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Thread::WaitEnded() {
  if (!state_ || thread_.get_id() == std::this_thread::get_id()) return;
  std::unique_lock<std::mutex> l(state_->m);
  state_->ended.wait(l, [this] { return !state_->running.load(); });
}

bool Thread::Running() const { return state_ && state_->running.load(); }

bool StopRequested() { return t_stop.stop_requested(); }
std::stop_token CurrentStopToken() { return t_stop; }

Worker::~Worker() {
  Cancel();
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void Worker::Post(std::function<void()> job) {
  std::lock_guard<std::mutex> l(m_);
  current_.request_stop();
  next_ = std::move(job);
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { Loop(stop); });
  cv_.notify_all();
}

void Worker::Cancel() {
  std::lock_guard<std::mutex> l(m_);
  current_.request_stop();
  next_ = nullptr;
  cv_.notify_all();
}

void Worker::WaitIdle() {
  std::unique_lock<std::mutex> l(m_);
  cv_.wait(l, [this] { return !busy_ && !next_; });
}

void Worker::Loop(std::stop_token stop) {
  std::unique_lock<std::mutex> l(m_);
  for (;;) {
    if (!cv_.wait(l, stop, [this] { return next_ != nullptr; })) return;
    std::function<void()> job = std::move(next_);
    next_ = nullptr;
    current_ = std::stop_source();
    t_stop = current_.get_token();
    busy_ = true;
    l.unlock();
    job();
    job = nullptr;  // what it holds goes with it, off the lock
    l.lock();
    t_stop = {};
    busy_ = false;
    cv_.notify_all();
  }
}

unsigned ChangeSignal::Seen() const {
  std::lock_guard<std::mutex> l(m_);
  return generation_;
}

void ChangeSignal::Notify() {
  {
    std::lock_guard<std::mutex> l(m_);
    ++generation_;
  }
  cv_.notify_all();
}

bool ChangeSignal::WaitAfter(unsigned seen, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> l(m_);
  return cv_.wait_for(l, t_stop, timeout, [&] { return generation_ != seen; });
}

void EnterCritSec() { g_crit.lock(); }
void ExitCritSec() { g_crit.unlock(); }

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool Pause(unsigned milliseconds) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock<std::mutex> l(m);
  return !cv.wait_for(l, t_stop, std::chrono::milliseconds(milliseconds), [] { return false; }) &&
         !t_stop.stop_requested();
}

// Each block carries its mapped size in front of it, so a release with a wrong byte count
// (a caller's bug the exit report is meant to show) can never unmap a neighbour.
namespace {
constexpr std::size_t kHeader = 64;
constexpr std::uint64_t kMagic = 0x56524e4b424c4b31ull;
struct BlockHeader {
  std::uint64_t magic;
  std::size_t mapped;
};

// Blocks from this size on start on a huge page boundary and ask for transparent huge
// pages: first touching them then costs a fault per 2 MiB instead of per 4 KiB, which is
// a third to a half of the time on the machines measured.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* MapHuge(std::size_t mapped) {
  const std::size_t span = mapped + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
  // Only the aligned part stays mapped.
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span, used = aligned + mapped;
  if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, mapped, MADV_HUGEPAGE);
  return p;
}

}  // namespace

void* CommitMemory(std::size_t bytes) {
  if (bytes == 0 || bytes > (SIZE_MAX >> 1)) return nullptr;
  const std::size_t page = 4096;
  std::size_t mapped = (bytes + kHeader + page - 1) / page * page;
  void* p;
  if (mapped >= kHugePage) {
    p = MapHuge(mapped);
    if (!p) return nullptr;
  } else {
    // Populating a small block at once is cheaper than a fault per page.
    p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
             -1, 0);
    if (p == MAP_FAILED) return nullptr;
  }
  auto* h = static_cast<BlockHeader*>(p);
  h->magic = kMagic;
  h->mapped = mapped;
  return static_cast<char*>(p) + kHeader;
}

int ReleaseMemory(void* block, std::size_t /*bytes*/) {
  if (!block) return 1;
  auto* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - kHeader);
  if (h->magic != kMagic) return 1;
  h->magic = 0;
  return munmap(h, h->mapped) == 0 ? 0 : 1;
}

void* ResizeMemory(void* block, std::size_t bytes) {
  if (!block || bytes == 0 || bytes > (SIZE_MAX >> 1)) return nullptr;
  auto* h = reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - kHeader);
  if (h->magic != kMagic) return nullptr;
  const std::size_t mapped = (bytes + kHeader + 4095) / 4096 * 4096;
  if (mapped == h->mapped) return block;
  // The pages move with their contents; nothing is copied.
  void* p = mremap(h, h->mapped, mapped, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) return nullptr;
  h = static_cast<BlockHeader*>(p);
  h->mapped = mapped;
  return static_cast<char*>(p) + kHeader;
}

void* LoadModule(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }
void* QueryProcAddr(void* module, const char* symbol) {
  return module ? dlsym(module, symbol) : nullptr;
}
void FreeModule(void* module) {
  if (module) dlclose(module);
}

}  // namespace os
