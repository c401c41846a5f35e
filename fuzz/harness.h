// What the targets that run the user's paths share: a private directory for their files,
// the settings of a first start, and checks that end the run with the input kept.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "process/process.h"
#include "settings/settings.h"

// libsndfile 1.2 leaves its Vorbis decoder's set-up behind when it refuses a damaged Ogg
// file: the library's leak, not one of the code these targets measure.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace fuzz {

// A failed check names its line, so the report says which rule the input broke.
inline void Check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed at %s:%d\n", file, line);
  std::abort();
}

// A fresh directory under TMPDIR (or /tmp), removed when the run ends.
inline const std::string& WorkDir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/varnek-fuzz.XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    static std::string removed;
    removed = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removed, ec);
    });
    return tmpl;
  }();
  return dir;
}

inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr);
  Check(size == 0 || std::fwrite(data, 1, size, f) == size);
  Check(std::fclose(f) == 0);
}

// The status flags and memory limit a new INI file gives, as the program starts with them.
struct Defaults {
  std::uint32_t status;
  std::int32_t maxMemory;
};
inline const Defaults& FirstStart() {
  static const Defaults d = [] {
    const std::string config = WorkDir() + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    settings::Settings& s = settings::Global();
    s.Reset();
    s.Load("/usr/bin/varnek", false);
    return Defaults{s.status.load(), s.maxMemory.load()};
  }();
  return d;
}
inline void ResetToFirstStart() {
  const Defaults& d = FirstStart();
  settings::Global().status = d.status;
  settings::Global().maxMemory = d.maxMemory;
}

}  // namespace fuzz
