/*
 * Answers whether the audio library is present, from an installed query if there is one, otherwise
 * from a load probe made once and remembered.
 */
#include "rexx/mmpm.h"

#include <mutex>

#include "os/thread.h"

namespace rexx {
namespace {
std::mutex g_m;
std::function<bool()> g_query;
}  // namespace

bool MmpmLoaded() {
  std::function<bool()> q;
  {
    std::lock_guard<std::mutex> lock(g_m);
    // Copied so that the query runs outside the lock and may itself call SetMmpmLoadedQuery.
    q = g_query;
  }
  if (q) return q();
  static const bool found = [] {
    void* m = os::LoadModule("libasound.so.2");
    if (m) os::FreeModule(m);
    return m != nullptr;
  }();
  return found;
}

void SetMmpmLoadedQuery(std::function<bool()> query) {
  std::lock_guard<std::mutex> lock(g_m);
  g_query = std::move(query);
}

}  // namespace rexx
