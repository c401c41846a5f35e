// The raw formats' questions to the user: the sampling-rate prompt (dialog 95) of a load
// and the byte-order prompt (dialog 96) of an interactive word save.
//
// The formats only fill a record and ask; the shell installs the dialogs at start-up.
// Without them (batch runs, core tests) a prompt is cancelled, as nobody can answer it.
#pragma once
#include <cstdint>
#include <functional>

namespace formats {

struct RatePrompt {
  std::int16_t size = 24;
  std::int32_t rate = 0;
  std::int16_t channels = 0;
  std::int32_t byteOrder = 0;
  std::int32_t bits = 8;
  const char* name = "";
};

struct SwapPrompt {
  std::int16_t size = 16;
  std::int32_t interactive = 1;
  std::int32_t byteOrder = 0;
  const char* name = "";
};

// 1 = OK (the record holds the answer), 0 = cancelled. Run on the asking thread, which
// may be a worker; a missing hook cancels.
struct PromptHooks {
  std::function<int(RatePrompt&)> rate;
  std::function<int(SwapPrompt&)> swap;
};
void SetPromptHooks(PromptHooks hooks);

int RunRatePrompt(RatePrompt& p);
int RunSwapPrompt(SwapPrompt& p);

}  // namespace formats
