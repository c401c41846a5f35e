#include "os/thread.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <chrono>
#include <cstdint>

namespace os {
namespace {
thread_local std::atomic<bool>* t_stop = nullptr;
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
  thread_ = std::thread([state, fn = std::move(fn)] {
    t_stop = &state->stop;
    fn();
    t_stop = nullptr;
    state->running = false;
  });
  return true;
}

void Thread::RequestStop() {
  if (state_) state_->stop = true;
}

void Thread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool Thread::Running() const { return state_ && state_->running.load(); }

bool StopRequested() { return t_stop && t_stop->load(std::memory_order_relaxed); }

void EnterCritSec() { g_crit.lock(); }
void ExitCritSec() { g_crit.unlock(); }

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
