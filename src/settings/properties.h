// What the properties notebook's pages show and store, apart from the controls themselves.
#pragma once
#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace settings {

// The sixteen colours the Rexx page offers, by the names it shows them with.
struct ColourName {
  const char* name;
  std::int32_t value;  // window-system colour index
};
constexpr int kColourCount = 16;
extern const ColourName kColourNames[kColourCount];
// The position of the colour in that list, or -1 when it has no name there.
int ColourPosition(std::int32_t value);

// The Memory page's byte count for a limit in 4K pages: "AUTO" for 0 (no limit).
constexpr std::int32_t kMaxMemoryPages = 32767;
std::string MemoryText(std::int32_t pages);

// The REXX display history typed on the Rexx page, as stored: at least 64 lines, and no
// more than the 16-bit count the output window reads.
std::int32_t HistoryLinesFrom(const std::string& text);

// The Misc page's "Location of .INI". A directory (a trailing '/' or not) becomes the INI
// path with one trailing '/'; empty goes back to the default directory. Either way the
// user profile gets the new "INI path" (empty for the default). Anything else, or a
// directory too long for the INI file's name, changes nothing.
enum class IniLocation { Changed, Default, Invalid };
IniLocation ApplyIniLocation(Settings& s, const std::string& text);

}  // namespace settings
