/*
 * Turns what the properties pages show into stored values and back, and moves the INI file to
 * another directory. The conversions touch no settings; ApplyIniLocation alone changes the shared
 * record and the user profile.
 */
#include "settings/properties.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/path.h"

namespace settings {

const ColourName kColourNames[kColourCount] = {
    {"BLACK", -1},  {"BLUE", 1},    {"RED", 2},     {"PINK", 3},
    {"GREEN", 4},   {"CYAN", 5},    {"YELLOW", 6},  {"GREY", 7},
    {"DGRAY", 8},   {"DBLUE", 9},   {"DRED", 10},   {"DPINK", 11},
    {"DGREEN", 12}, {"DCYAN", 13},  {"DYELLOW", 14}, {"LGREY", 15},
};

int ColourPosition(std::int32_t value) {
  for (int i = 0; i < kColourCount; ++i)
    if (kColourNames[i].value == value) return i;
  return -1;
}

std::string MemoryText(std::int32_t pages) {
  if (pages == 0) return "AUTO";
  // Widened first, as 524288 pages would already overflow a signed 32-bit byte count.
  return std::to_string(static_cast<long long>(pages) * 4096);
}

std::int32_t HistoryLinesFrom(const std::string& text) {
  errno = 0;
  long n = std::strtol(text.c_str(), nullptr, 10);
  // Text without digits gives 0 and so 64 lines, 500 stays 500 and 40000 becomes 32767, the
  // largest signed 16-bit count.
  if (errno == ERANGE || n > 32767) n = 32767;
  if (n < 64) n = 64;
  return static_cast<std::int32_t>(n);
}

IniLocation ApplyIniLocation(Settings& s, const std::string& text) {
  if (text.empty()) {
    // The profile says "the default"; this run's settings go where the next start looks.
    s.Update([](Values& v) { CopyText(v.iniPath, ""); });
    // WriteIniPath takes the directory from the settings, so the path is emptied before this call
    // and filled again after it.
    s.WriteIniPath();
    s.Update([](Values& v) { CopyText(v.iniPath, os::ConfigDir()); });
    return IniLocation::Default;
  }
  std::string full = os::FullPath(text);
  std::string dir = os::WithSlash(full);
  if (!os::IsDirectory(full) || dir.size() + std::strlen(kIniFileName) > kTextSize - 1)
    return IniLocation::Invalid;
  s.Update([&dir](Values& v) { CopyText(v.iniPath, dir); });
  s.WriteIniPath();
  return IniLocation::Changed;
}

}  // namespace settings
