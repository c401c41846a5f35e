// The program's whole configuration and its INI file "varnek.ini".
//
// Sharing between threads (the window thread, scripts, loaders, effects) follows one rule:
// - The two words every worker polls, the status flags and the memory limit, are atomics:
//   any thread reads and changes them at any time (TestFlag, SetFlag, status, maxMemory).
// - Every other value lives in a private Values record. Nobody holds a reference into it:
//   a thread reads a copy made under the settings mutex (Snapshot, or Read for a part) and
//   changes it only inside Update, which runs the change on the record under that mutex.
//   So a text is never seen half written and two changes never interleave. A window that
//   shows a value reads it again when it paints or opens; nothing caches the record.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "pm/api.h"

namespace settings {

constexpr const char* kAppName = "Varnek 1.00";
constexpr const char* kIniFileName = "varnek.ini";
constexpr std::size_t kTextSize = 260;  // 259 characters and a NUL

// StatusFlags bits.
enum : std::uint32_t {
  SF_SAVE_PLACEMENTS = 0x1,
  SF_SAVE_OPEN_PATHS = 0x2,
  SF_SAVE_SAVE_PATHS = 0x4,
  SF_MMPM = 0x8,
  SF_PLAY_CMDLINE = 0x10,
  SF_PLAY_ON_LOAD = 0x20,
  SF_UNDO = 0x40,
  SF_EXIT_AFTER_CMDLINE = 0x80,
  SF_AUTO_DISMISS_OPEN = 0x100,
  SF_AUTO_DISMISS_SAVE = 0x200,
  SF_CHANNEL_SELECTION = 0x400,
  SF_RANGE_SELECTION = 0x800,
  SF_IGNORE_UNKNOWN_BLOCKS = 0x1000,
  SF_REPEAT = 0x2000,
  SF_PLAY16_AS_8 = 0x4000,
  SF_REQUIRE_AU_HEADER = 0x8000,
  SF_SHARE_AUDIO = 0x10000,
  SF_FOOTNOTE = 0x20000,
  SF_AU_ULAW_UNDECIDED = 0x40000,
  SF_AU_ULAW_FORCE = 0x80000,
};
constexpr std::uint32_t kDefaultStatus = 0x60307;

// Window position record, stored byte for byte (36 bytes, little endian).
struct WindowPlacement {
  std::int32_t fl = 0;
  std::int32_t cy = 0;  // height
  std::int32_t cx = 0;  // width
  std::int32_t y = 0;   // lower-left corner
  std::int32_t x = 0;
  std::int32_t behind = 0;
  std::int32_t hwnd = 0;
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
};
static_assert(sizeof(WindowPlacement) == 36);

// The thirteen placements, in item order.
enum Placement : int {
  PL_MAIN, PL_OPEN, PL_SAVE, PL_SETTINGS, PL_ABOUT, PL_TOOLS, PL_MMPM,
  PL_MMPM_OPTIONS, PL_MMPM_SETTINGS, PL_EDIT, PL_RATE, PL_SWAP, PL_REXX,
  PL_COUNT
};
extern const char* const kPlacementKeys[PL_COUNT];

// "mmpm Options", 28 bytes.
struct RecordOptions {
  std::int32_t flags = 0;
  std::int32_t limit = 0;
  std::int16_t channels = 0;
  std::int16_t reserved = 0;
  std::int32_t rate = 0;
  std::int32_t volume = 80;
  std::int32_t monitor = 0;
  std::int32_t overwrite = 0;
};
static_assert(sizeof(RecordOptions) == 28);

// "rexx Options", 20 bytes.
struct RexxOptions {
  std::int32_t history = 64;  // low 16 bits, signed; at least 64
  std::int32_t stdinColor = -1;
  std::int32_t stdoutColor = -1;
  std::int32_t stderrColor = 2;
  std::int32_t commandColor = 1;
};
static_assert(sizeof(RexxOptions) == 20);

using Text = std::array<char, kTextSize>;

// The values behind the settings mutex. Plain data: copies are what threads read.
struct Values {
  std::string iniFileName = kIniFileName;
  std::array<Text, 10> saveHistory{};
  std::array<Text, 10> openHistory{};
  Text iniPath{};
  Text device{};
  std::array<WindowPlacement, PL_COUNT> placements{};
  std::int32_t currentVersion = 0;  // 294 once welcomed
  RecordOptions recordOptions;
  RexxOptions rexxOptions;

  // The histories as lists for a combination box: ten pointers into this record's
  // entries, then null.
  std::array<const char*, 11> SavePathList() const;
  std::array<const char*, 11> OpenPathList() const;
};

class Settings {
 public:
  // Read from every worker thread while the window thread or a script changes them.
  std::atomic<std::uint32_t> status{0};
  std::atomic<std::int32_t> maxMemory{0};  // 4096-byte pages, 0 = no limit

  Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // A consistent copy of all values.
  Values Snapshot() const;
  // fn(const Values&) under the mutex; its result is returned by value.
  template <class F>
  auto Read(F&& fn) const {
    std::lock_guard<std::mutex> lock(m_);
    return std::forward<F>(fn)(static_cast<const Values&>(v_));
  }
  // fn(Values&) changes the values under the mutex; fn must not call back into Settings.
  template <class F>
  void Update(F&& fn) {
    std::lock_guard<std::mutex> lock(m_);
    std::forward<F>(fn)(v_);
  }

  // 1 when any of the bits is set.
  int TestFlag(std::uint32_t bits) const { return (status & bits) ? 1 : 0; }
  // on == 1 sets the bits, anything else clears them.
  void SetFlag(std::uint32_t bits, int on) {
    if (on == 1) status |= bits;
    else status &= ~bits;
  }
  static constexpr std::int32_t kWelcomedVersion = 294;
  void MarkWelcomed() {
    Update([](Values& v) { v.currentVersion = kWelcomedVersion; });
  }
  WindowPlacement PlacementOf(Placement which) const {
    return Read([which](const Values& v) { return v.placements[which]; });
  }

  // Start-up: reads "INI path" from the user profile, then the INI file.
  void Load(const std::string& programPath, bool mmpmAvailable);
  // Exit: writes the INI file (no partial file on failure). False when nothing was saved.
  bool Save();
  // Writes "INI path" to the user profile (properties notebook).
  bool WriteIniPath();
  // Full path of the INI file: INI path followed by "varnek.ini".
  std::string IniFile() const;

  // Most-recent-first history with case-insensitive duplicates removed.
  static void AddToHistory(std::array<Text, 10>& list, const std::string& path);

  // Reset to the constructed state (tests).
  void Reset();

 private:
  mutable std::mutex m_;
  Values v_;
};

void CopyText(Text& dst, const std::string& src);  // truncates to 259 characters
std::string TextOf(const Text& t);

// The one instance of the process.
Settings& Global();

}  // namespace settings
