#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <strings.h>
#include <vector>

#include "os/path.h"
#include "os/profile.h"

namespace settings {

// Indexed by Placement, so the order must match the enum: PL_OPEN is 1 and uses "fil2mem". A
// swapped pair would give one window another's stored position.
const char* const kPlacementKeys[PL_COUNT] = {
    "main",  "fil2mem", "mem2fil", "settings", "about", "tools", "mmpm",
    "mmpm Options Position", "mmpm Settings Position", "edit", "samplingrate",
    "samplingswap", "rexx",
};

namespace {

constexpr const char* kIniPathKey = "INI path";
constexpr const char* kDefaultDevice = "Waveaudio01";

std::string HistoryKey(const char* fmt, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, fmt, i);
  return buf;
}

// Little-endian field access: the stored records are byte-for-byte, whatever the host.
void Put32(std::uint8_t* p, std::int32_t v) {
  // Shifting an unsigned copy keeps negative values simple: 300 is stored as 2C 01 00 00 (hex) and
  // -1 as four FF bytes.
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
void Put16(std::uint8_t* p, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}
std::int32_t Get32(const std::uint8_t* p) {
  std::uint32_t u = 0;
  // Without the widening cast a top byte of 0x80 or more would shift into the sign bit of an int.
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}
std::int16_t Get16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

std::array<std::uint8_t, 36> Encode(const WindowPlacement& w) {
  std::array<std::uint8_t, 36> b{};
  // The array order is the stored order, height before width and y before x; Decode lists the
  // fields the same way.
  const std::int32_t f[9] = {w.fl, w.cy, w.cx, w.y, w.x, w.behind, w.hwnd, w.reserved1,
                             w.reserved2};
  for (int i = 0; i < 9; ++i) Put32(&b[4 * i], f[i]);
  return b;
}
void Decode(const std::uint8_t* b, WindowPlacement& w) {
  std::int32_t* f[9] = {&w.fl, &w.cy, &w.cx, &w.y, &w.x, &w.behind, &w.hwnd, &w.reserved1,
                        &w.reserved2};
  for (int i = 0; i < 9; ++i) *f[i] = Get32(b + 4 * i);
}

std::array<std::uint8_t, 28> Encode(const RecordOptions& r) {
  std::array<std::uint8_t, 28> b{};
  Put32(&b[0], r.flags);
  Put32(&b[4], r.limit);
  Put16(&b[8], r.channels);
  Put16(&b[10], r.reserved);
  Put32(&b[12], r.rate);
  Put32(&b[16], r.volume);
  Put32(&b[20], r.monitor);
  Put32(&b[24], r.overwrite);
  return b;
}
void Decode(const std::uint8_t* b, RecordOptions& r) {
  r.flags = Get32(b);
  r.limit = Get32(b + 4);
  r.channels = Get16(b + 8);
  r.reserved = Get16(b + 10);
  r.rate = Get32(b + 12);
  r.volume = Get32(b + 16);
  r.monitor = Get32(b + 20);
  r.overwrite = Get32(b + 24);
}

std::array<std::uint8_t, 20> Encode(const RexxOptions& r) {
  std::array<std::uint8_t, 20> b{};
  Put32(&b[0], r.history);
  Put32(&b[4], r.stdinColor);
  Put32(&b[8], r.stdoutColor);
  Put32(&b[12], r.stderrColor);
  Put32(&b[16], r.commandColor);
  return b;
}
void Decode(const std::uint8_t* b, RexxOptions& r) {
  r.history = Get32(b);
  r.stdinColor = Get32(b + 4);
  r.stdoutColor = Get32(b + 8);
  r.stderrColor = Get32(b + 12);
  r.commandColor = Get32(b + 16);
}

// A data value is taken only when it has exactly the item's size: a shorter or longer one
// is damage, and half a record is worse than the default.
std::optional<std::vector<std::uint8_t>> DataOf(const os::Profile& p, const char* key,
                                                std::size_t size) {
  auto v = p.QueryData(kAppName, key);
  if (v && v->size() == size) return v;
  return std::nullopt;
}

void ReadText(const os::Profile& p, const std::string& key, Text& t) {
  // A missing key leaves t as it was, so the caller's default survives.
  if (auto s = p.QueryString(kAppName, key)) CopyText(t, *s);
}

void ReadNumber(const os::Profile& p, const char* key, std::int32_t& n) {
  if (auto b = DataOf(p, key, 4)) n = Get32(b->data());
}

// A damaged or hand-edited file may hold anything: each value read is brought into the
// range the program itself stores, so no reader meets a limit, count or colour it never
// wrote (a negative memory limit would refuse every load).
constexpr std::int32_t kMaxMemoryPages = 32767;

void Clamp(RecordOptions& r) {
  r.flags &= 0x7 | 0x70 | 0x300;  // limit kind, input, quality
  r.limit = std::max<std::int32_t>(r.limit, 0);
  r.channels = std::clamp<std::int16_t>(r.channels, 0, 2);  // 0 = not chosen yet
  r.reserved = 0;
  r.rate = std::max<std::int32_t>(r.rate, 0);
  r.volume = std::clamp<std::int32_t>(r.volume, 0, 100);
  r.monitor = r.monitor != 0 ? 1 : 0;
  r.overwrite = r.overwrite != 0 ? 1 : 0;
}

void Clamp(RexxOptions& r) {
  // Only the low 16 bits count, and at least 64 lines.
  if (static_cast<std::int16_t>(r.history & 0xFFFF) < 64) r.history = 64;
  // The sixteen colours the notebook offers run from -1 to 15; anything else is the default.
  const RexxOptions defaults;
  auto colour = [](std::int32_t& c, std::int32_t fallback) {
    if (c < -1 || c > 15) c = fallback;
  };
  colour(r.stdinColor, defaults.stdinColor);
  colour(r.stdoutColor, defaults.stdoutColor);
  colour(r.stderrColor, defaults.stderrColor);
  colour(r.commandColor, defaults.commandColor);
}

void WriteNumber(os::Profile& p, const char* key, std::int32_t n) {
  std::uint8_t b[4];
  Put32(b, n);
  p.WriteData(kAppName, key, b, sizeof b);
}

}  // namespace

void CopyText(Text& dst, const std::string& src) {
  // Filling first clears the tail of a longer old text and supplies the closing NUL, since at most
  // 259 characters are copied.
  dst.fill('\0');
  std::size_t n = std::min(src.size(), kTextSize - 1);
  std::memcpy(dst.data(), src.data(), n);
}

std::string TextOf(const Text& t) { return std::string(t.data(), strnlen(t.data(), t.size())); }

namespace {

std::array<const char*, 11> PathList(const std::array<Text, 10>& history) {
  std::array<const char*, 11> list{};
  for (std::size_t i = 0; i < 10; ++i) list[i] = history[i].data();
  list[10] = nullptr;
  return list;
}

// No separator is added here, so iniPath has to end with a slash already.
std::string IniFileIn(const Values& v) { return TextOf(v.iniPath) + kIniFileName; }

}  // namespace

// The pointers lead into this record, so the list is valid only while this copy lives and its
// entries stay unchanged.
std::array<const char*, 11> Values::SavePathList() const { return PathList(saveHistory); }
std::array<const char*, 11> Values::OpenPathList() const { return PathList(openHistory); }

Settings::Settings() { Reset(); }

Values Settings::Snapshot() const {
  std::lock_guard<std::mutex> lock(m_);
  return v_;
}

// Status starts at 0 here; kDefaultStatus comes in through Load when the opened INI file has no
// status item.
void Settings::Reset() {
  Update([](Values& v) { v = Values{}; });
  status = 0;
  maxMemory = 0;
}

std::string Settings::IniFile() const { return Read(IniFileIn); }

void Settings::Load(const std::string& /*programPath*/, bool mmpmAvailable) {
  // Read into a copy, which replaces the values once complete: no reader sees a record
  // half loaded, and no file is read under the mutex.
  Values v = Snapshot();
  auto commit = [&] { Update([&v](Values& live) { live = v; }); };
  {
    os::Profile user;
    if (user.Open(os::UserProfilePath())) {
      if (auto s = user.QueryString(kAppName, kIniPathKey)) CopyText(v.iniPath, *s);
      user.Close();
    }
  }
  // The program's own directory is not writable once installed; the per-user
  // configuration directory stands in for it.
  if (TextOf(v.iniPath).empty()) CopyText(v.iniPath, os::ConfigDir());
  v.iniFileName = IniFileIn(v);

  os::Profile ini;
  if (!ini.Open(v.iniFileName)) {
    commit();
    return;
  }

  if (ini.QueryData(kAppName, "status")) {
    std::int32_t s = static_cast<std::int32_t>(status);
    ReadNumber(ini, "status", s);
    status = static_cast<std::uint32_t>(s);
  } else {
    status |= kDefaultStatus;
    if (mmpmAvailable) status |= SF_MMPM;
  }
  for (int i = 0; i < 10; ++i) ReadText(ini, HistoryKey("save %d", i), v.saveHistory[i]);
  for (int i = 0; i < 10; ++i) ReadText(ini, HistoryKey("open %d", i), v.openHistory[i]);
  ReadText(ini, "device", v.device);
  if (TextOf(v.device).empty()) CopyText(v.device, kDefaultDevice);
  for (int i = 0; i < PL_COUNT; ++i)
    if (auto b = DataOf(ini, kPlacementKeys[i], 36)) Decode(b->data(), v.placements[i]);
  if (auto b = DataOf(ini, "mmpm Options", 28)) Decode(b->data(), v.recordOptions);
  if (auto b = DataOf(ini, "rexx Options", 20)) Decode(b->data(), v.rexxOptions);
  std::int32_t pages = maxMemory;
  ReadNumber(ini, "max memory", pages);
  maxMemory = std::clamp<std::int32_t>(pages, 0, kMaxMemoryPages);
  ReadNumber(ini, "Current Version", v.currentVersion);
  Clamp(v.recordOptions);
  Clamp(v.rexxOptions);
  ini.Close();
  commit();
}

bool Settings::Save() {
  Values v;
  {
    std::lock_guard<std::mutex> lock(m_);
    // ApplyIniLocation may have moved the directory since Load, so the file name is rebuilt before
    // the copy is taken.
    v_.iniFileName = IniFileIn(v_);
    v = v_;
  }
  // Opening reads what the file holds, so lists that are not written keep their old values.
  os::Profile ini;
  if (!ini.Open(v.iniFileName)) return false;
  WriteNumber(ini, "status", static_cast<std::int32_t>(status));
  if (TestFlag(SF_SAVE_SAVE_PATHS))
    for (int i = 0; i < 10; ++i)
      ini.WriteString(kAppName, HistoryKey("save %d", i), TextOf(v.saveHistory[i]));
  if (TestFlag(SF_SAVE_OPEN_PATHS))
    for (int i = 0; i < 10; ++i)
      ini.WriteString(kAppName, HistoryKey("open %d", i), TextOf(v.openHistory[i]));
  ini.WriteString(kAppName, "device", TextOf(v.device));
  if (TestFlag(SF_SAVE_PLACEMENTS))
    for (int i = 0; i < PL_COUNT; ++i) {
      auto b = Encode(v.placements[i]);
      ini.WriteData(kAppName, kPlacementKeys[i], b.data(), b.size());
    }
  auto rec = Encode(v.recordOptions);
  ini.WriteData(kAppName, "mmpm Options", rec.data(), rec.size());
  auto rexx = Encode(v.rexxOptions);
  ini.WriteData(kAppName, "rexx Options", rexx.data(), rexx.size());
  WriteNumber(ini, "max memory", maxMemory);
  WriteNumber(ini, "Current Version", v.currentVersion);
  return ini.Close();
}

bool Settings::WriteIniPath() {
  // Copied out first, so that no file is touched under the mutex. An empty directory is stored as
  // such and makes the next Load use the default.
  std::string dir = Read([](const Values& v) { return TextOf(v.iniPath); });
  // The INI file's full name must fit the 259 characters every path text holds.
  if (dir.size() + std::strlen(kIniFileName) > kTextSize - 1) return false;
  os::Profile user;
  if (!user.Open(os::UserProfilePath())) return false;
  user.WriteString(kAppName, kIniPathKey, dir);
  return user.Close();
}

// Takes no lock itself, so a list in the live record has to be passed from inside Update.
void Settings::AddToHistory(std::array<Text, 10>& list, const std::string& path) {
  // Compare what would be stored, so an over-long path still finds its own entry.
  Text entry{};
  CopyText(entry, path);
  std::string stored = TextOf(entry);
  int match = -1;
  for (int i = 0; i < 10 && match < 0; ++i)
    if (strcasecmp(TextOf(list[i]).c_str(), stored.c_str()) == 0) match = i;
  // Already first: nothing moves and the old spelling stays.
  if (match == 0) return;
  // With A, B, C in the list, adding b matches at 1, so A moves down one, b takes the front and C
  // stays. A new path shifts everything and the tenth entry drops out.
  int last = match > 0 ? match : 9;
  for (int i = last; i > 0; --i) list[i] = list[i - 1];
  list[0] = entry;
}

Settings& Global() {
  // Built on the first call; the language guarantees a single construction even when several
  // threads arrive together.
  static Settings instance;
  return instance;
}

}  // namespace settings
