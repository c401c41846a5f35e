/*
 * Keeps the table of effect descriptors and the lookups that pick a row from it: by id, by window
 * command, or by script tool and name. The searches are linear in table order and return the first
 * match, or nullptr when no row fits. The pointers lead to constants with static storage, so a
 * caller may keep them.
 */
#include <cctype>

#include "effects/descriptor.h"

namespace effects {

// Each defined in its effect's <effect>_desc.cpp.
extern const EffectDescriptor kRateEffect, kVolumeEffect, kVibroEffect, kBandPassEffect,
    kLowPassEffect, kEchoEffect, kSpeedEffect, kDuplicateEffect, kReverseEffect, kFadeEffect,
    kBalanceEffect, kAverageEffect, kInvertEffect;

namespace {

// Adding an effect: its engine and descriptor file, its page, and one row here.
const EffectDescriptor* const kEffects[] = {
    &kRateEffect,    &kVolumeEffect,  &kVibroEffect,     &kBandPassEffect, &kLowPassEffect,
    &kEchoEffect,    &kSpeedEffect,   &kDuplicateEffect, &kReverseEffect,  &kFadeEffect,
    &kBalanceEffect, &kAverageEffect, &kInvertEffect,
};

bool SameWord(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) !=
        std::toupper(static_cast<unsigned char>(*b)))
      return false;
  // Both words must end together, so "LIMIT" does not match "LIMITS".
  return *a == 0 && *b == 0;
}

}  // namespace

EffectList Effects() { return {std::begin(kEffects), std::end(kEffects)}; }

const EffectDescriptor* FindEffect(std::int32_t id) {
  for (const EffectDescriptor* e : kEffects)
    if (e->id == id) return e;
  return nullptr;
}

const EffectDescriptor* FindEffectByCommand(pm::ULONG command) {
  for (const EffectDescriptor* e : kEffects)
    if (e->startCommand == command || e->doneCommand == command) return e;
  return nullptr;
}

const EffectDescriptor* FindEffectByScript(const char* tool, const char* name) {
  for (const EffectDescriptor* e : kEffects) {
    if (!SameWord(e->scriptTool, tool)) continue;
    // A row without names, such as the one for SPEED, answers to its tool word alone, whatever
    // name came with it.
    if (!e->scriptNames[0]) return e;
    for (const char* n : e->scriptNames)
      if (SameWord(n, name)) return e;
  }
  return nullptr;
}

}  // namespace effects
