// What the raw-format prompts (sampling rate, dialog 95; byte order, dialog 96) decide,
// apart from their windows.
#pragma once
#include <string>
#include <string_view>

#include "formats/prompts.h"
#include "ids.h"

namespace shell {

constexpr int kMaxPromptRate = 65534;

// The decimal value at the start of the text (blanks and a sign allowed), limited to
// 0..65534: negative gives 0, 65535 and more give 65534, no digits give 0.
int RateFromText(std::string_view text);
inline bool RateOkEnabled(int rate) { return rate != 0; }

std::string RateExplanation(const char* formatName);
std::string SwapExplanation(const char* formatName);

// Channel radio button for a count (0 when the count has no button) and back (0 = none).
int ChannelButtonFor(int channels);
int ChannelsForButton(int id);

// Before the rate prompt is shown: 1 when rate and channels are both given (nothing to
// ask). Otherwise normalises the record (size 24, channels 0 -> 1) and returns 0.
int PrepareRatePrompt(formats::RatePrompt& p);
void PrepareSwapPrompt(formats::SwapPrompt& p);

// How the rate dialog looks when it opens.
struct RatePromptView {
  std::string explanation;
  bool orderEnabled = false;  // only 16-bit formats have a byte order
  int checkedOrder = 0;       // ID_ORDER_LITTLE / ID_ORDER_BIG, 0 = none (8-bit)
  int checkedChannels = 0;    // ID_CHANNELS_*, 0 = none
  std::string rateText;
  bool okEnabled = false;
};
RatePromptView InitialRateView(const formats::RatePrompt& p);

struct SwapPromptView {
  std::string explanation;
  int checkedOrder = ids::ID_ORDER_LITTLE;
};
SwapPromptView InitialSwapView(const formats::SwapPrompt& p);

}  // namespace shell
