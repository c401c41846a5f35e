// One effect as the rest of the program sees it: its fixed id, its commands and texts, the
// words a script names it by, what of the editor's selection it uses, how a start command
// carries its parameters, and the engine it runs. Each effect defines its descriptor in its
// own file (<effect>_desc.cpp); registry.cpp collects them in one table.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "effects/engine.h"
#include "effects/selection.h"
#include "pm/api.h"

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

struct EffectRequest;  // effects.h

// Which part of the sample an effect works on.
enum class ChannelScope { All, Selected };
enum class RangeScope { Whole, Selected };

struct EffectDescriptor {
  EffectId id;
  pm::ULONG startCommand;
  pm::ULONG doneCommand;
  const char* title;           // used in every message of the effect
  const char* startMessage;    // when Prepare yields nothing; nullptr = none
  const char* startTitle;      // the start message's title (speed change borrows "Change Rate")
  const char* processMessage;  // when Process fails; nullptr = it cannot fail
  const char* lockCaption;     // the page's short title for the in-use test
  // TOOLS <tool> [<name>]: the tool word, and the words of its value that name this effect
  // (none when the value is a parameter, as the rate of RATE).
  const char* scriptTool;
  std::array<const char*, 2> scriptNames;
  ChannelScope channels;
  RangeScope range;
  // A start command's mp2 (a value, or the address of the page's record) into the request.
  // False when the record is missing.
  bool (*fromCommand)(pm::MPARAM mp2, EffectRequest& r);
  // Puts the part of the selection the scopes leave into the effect's parameters; nullptr
  // for effects that use none of it.
  void (*select)(const Selection& s, EffectRequest& r);
  std::unique_ptr<Engine> (*makeEngine)(const EffectRequest& r);
};

// The table (registry.cpp).
const EffectDescriptor* FindEffect(std::int32_t id);
// By start or completion command.
const EffectDescriptor* FindEffectByCommand(pm::ULONG command);
// By the script's words, compared without case; name is ignored for tools whose value is a
// parameter. nullptr when no effect answers to them.
const EffectDescriptor* FindEffectByScript(const char* tool, const char* name);
// Every effect, in table order.
struct EffectList {
  const EffectDescriptor* const* first;
  const EffectDescriptor* const* last;
  const EffectDescriptor* const* begin() const { return first; }
  const EffectDescriptor* const* end() const { return last; }
};
EffectList Effects();

// A page's record behind a start command's mp2, copied; false without one.
template <class T>
bool RecordFrom(pm::MPARAM mp2, T& out) {
  const T* record = reinterpret_cast<const T*>(mp2);
  if (!record) return false;
  out = *record;
  return true;
}

// A start command whose mp2 packs two words (low: output channels, high: which inputs).
template <class T>
bool WordsFrom(pm::MPARAM mp2, T& out) {
  out = {static_cast<std::int32_t>(mp2 & 0xFFFF), static_cast<std::int32_t>((mp2 >> 16) & 0xFFFF)};
  return true;
}

// Frequencies the filter pages and scripts take: 0..65534 Hz.
constexpr std::int32_t ClampHertz(long v) {
  return static_cast<std::int32_t>(v < 0 ? 0 : v > 65534 ? 65534 : v);
}

}  // namespace effects
