// Arbitrary bytes as a profile file and as varnek.ini. Besides not crashing, whatever was
// read must survive being written back: a second load sees exactly what the first one had.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"
#include "os/path.h"
#include "os/profile.h"
#include "settings/settings.h"

namespace {

// Holds the private directory that both halves of the test write to. Each input is first opened as
// a plain profile, given one extra key, closed and reopened to see that the values persist. The
// same bytes then become the settings file, which is loaded, saved and loaded into a second object
// for SameSettings to compare.
std::string g_dir;

using fuzz::Check;
using fuzz::WriteFile;

void SameSettings(const settings::Settings& x, const settings::Settings& y) {
  Check(x.status == y.status);
  Check(x.maxMemory == y.maxMemory);
  const settings::Values a = x.Snapshot(), b = y.Snapshot();
  Check(a.currentVersion == b.currentVersion);
  Check(settings::TextOf(a.device) == settings::TextOf(b.device));
  for (int i = 0; i < 10; ++i) {
    Check(settings::TextOf(a.saveHistory[i]) == settings::TextOf(b.saveHistory[i]));
    Check(settings::TextOf(a.openHistory[i]) == settings::TextOf(b.openHistory[i]));
  }
  // Placements and both option blocks are compared byte by byte, so any padding in them would
  // count too.
  Check(std::memcmp(a.placements.data(), b.placements.data(), sizeof a.placements) == 0);
  Check(std::memcmp(&a.recordOptions, &b.recordOptions, sizeof a.recordOptions) == 0);
  Check(std::memcmp(&a.rexxOptions, &b.rexxOptions, sizeof a.rexxOptions) == 0);
  // Only the low 16 bits count, read as signed: 0x10040 gives 64 and passes, 0x8000 is negative
  // and fails.
  Check(static_cast<std::int16_t>(a.rexxOptions.history & 0xFFFF) >= 64);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = fuzz::WorkDir();
  // Has to be set before the first input, so that the settings file is looked up in the private
  // directory.
  setenv("XDG_CONFIG_HOME", g_dir.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The profile parser on its own.
  std::string path = g_dir + "/p.ini";
  WriteFile(path, data, size);
  {
    os::Profile p;
    Check(p.Open(path, false));
    auto before = p.QueryString("Varnek 1.00", "device");
    (void)p.QueryData("Varnek 1.00", "status");
    // The marker is at most the first 64 input bytes, which may include zeros and line breaks.
    p.WriteString("fuzz", "marker", std::string(reinterpret_cast<const char*>(data),
                                                size < 64 ? size : 64));
    Check(p.Close());
    Check(p.Open(path, false));
    Check(p.QueryString("Varnek 1.00", "device") == before);
    Check(p.QueryString("fuzz", "marker") ==
          std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
    p.Close();
  }

  // The settings load, save and load again.
  std::string ini = os::ConfigDir() + settings::kIniFileName;
  WriteFile(ini, data, size);
  settings::Settings first;
  first.Load("/usr/bin/varnek", size & 1);
  Check(first.Save());
  settings::Settings second;
  // The flag is the opposite of the first load's, so the settings compared must not depend on it.
  second.Load("/usr/bin/varnek", !(size & 1));
  SameSettings(first, second);
  return 0;
}
