/*
 * Turns the formats' prompt records into what the two dialogs show, and dialog input back into
 * values. A Prepare function first fills in the record, then the matching Initial view function
 * derives texts, checked buttons and the OK state from it. Nothing here touches a window or keeps
 * state.
 */
#include "shell/prompts.h"

namespace shell {

int RateFromText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    // "655350" grows to 65535, which is past the cap, so the last digit is skipped and the result
    // is 65534. v can't exceed 655349, however many digits follow.
    if (v <= kMaxPromptRate) v = v * 10 + (text[i] - '0');  // stop growing once past the cap
  }
  if (!digits || negative) return 0;
  return v > kMaxPromptRate ? kMaxPromptRate : static_cast<int>(v);
}

std::string RateExplanation(const char* formatName) {
  return std::string("The ") + (formatName ? formatName : "") +
         " format does not contain enough information.  "
         "You must specify a sampling rate for the file before it can be loaded.";
}

std::string SwapExplanation(const char* formatName) {
  return std::string("When writing the ") + (formatName ? formatName : "") +
         " format, the order of the bytes is not inherent to the format.  "
         "You may specify a byte order for saving the samples.";
}

int ChannelButtonFor(int channels) {
  switch (channels) {
    case 1: return ids::ID_CHANNELS_1;
    case 2: return ids::ID_CHANNELS_2;
    case 4: return ids::ID_CHANNELS_4;
    default: return 0;
  }
}

// Must stay the inverse of ChannelButtonFor: a new count needs a case in both.
int ChannelsForButton(int id) {
  switch (id) {
    case ids::ID_CHANNELS_1: return 1;
    case ids::ID_CHANNELS_2: return 2;
    case ids::ID_CHANNELS_4: return 4;
    default: return 0;
  }
}

int PrepareRatePrompt(formats::RatePrompt& p) {
  // Both must be given: rate 8000 with channels 0 still asks, with channels set to 1.
  if (p.rate != 0 && p.channels != 0) return 1;
  p.size = 24;
  if (p.channels == 0) p.channels = 1;
  return 0;
}

void PrepareSwapPrompt(formats::SwapPrompt& p) { p.size = 16; }

RatePromptView InitialRateView(const formats::RatePrompt& p) {
  RatePromptView v;
  v.explanation = RateExplanation(p.name);
  v.orderEnabled = p.bits == 16;
  // Other sample sizes leave checkedOrder at 0, so neither order button is marked.
  if (v.orderEnabled) v.checkedOrder = p.byteOrder != 0 ? ids::ID_ORDER_BIG : ids::ID_ORDER_LITTLE;
  v.checkedChannels = ChannelButtonFor(p.channels);
  // Same range as RateFromText. A preset of -5 shows "0" and leaves OK disabled, as 0 means no
  // rate.
  int rate = p.rate < 0 ? 0 : (p.rate > kMaxPromptRate ? kMaxPromptRate : p.rate);
  v.rateText = std::to_string(rate);
  // A preset rate can be taken as it stands.
  v.okEnabled = RateOkEnabled(rate);
  return v;
}

SwapPromptView InitialSwapView(const formats::SwapPrompt& p) {
  SwapPromptView v;
  v.explanation = SwapExplanation(p.name);
  v.checkedOrder = p.byteOrder != 0 ? ids::ID_ORDER_BIG : ids::ID_ORDER_LITTLE;
  return v;
}

}  // namespace shell
