#include "formats/prompts.h"

#include <mutex>

namespace formats {
namespace {
std::mutex g_mutex;
PromptHooks g_hooks;

// A copy, so a hook replaced meanwhile is not destroyed while it runs.
template <class Hook>
Hook Current(Hook PromptHooks::*which) {
  std::lock_guard<std::mutex> g(g_mutex);
  return g_hooks.*which;
}
}  // namespace

void SetPromptHooks(PromptHooks hooks) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_hooks = std::move(hooks);
}

int RunRatePrompt(RatePrompt& p) {
  auto hook = Current(&PromptHooks::rate);
  return hook ? hook(p) : 0;
}

int RunSwapPrompt(SwapPrompt& p) {
  auto hook = Current(&PromptHooks::swap);
  return hook ? hook(p) : 0;
}

}  // namespace formats
