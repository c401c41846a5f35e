#include "os/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace os {
namespace {

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    // The size is tested before each append, which stops a long file soon after 64 KiB. A file
    // that cannot be opened gives "".
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 16))
      text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

std::int64_t Number(const std::string& text) {
  const char* p = text.c_str();
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  // No digits, as in "max", leaves end at p and gives -1; a trailing newline is ignored.
  return end == p || v < 0 ? -1 : static_cast<std::int64_t>(v);
}

// The cgroup files of this process: the v1 memory controller or v2, at the process's own
// path, or at the mount's root (inside a container that is the container's group).
struct CgroupFiles {
  std::string limit, usage;
  std::string limitText;  // what the limit file held when it was found
};
CgroupFiles FindCgroup() {
  const std::string self = ReadSmallFile("/proc/self/cgroup");
  std::string v1, v2;
  bool haveV1 = false, haveV2 = false;
  std::size_t at = 0;
  while (at < self.size()) {
    std::size_t eol = self.find('\n', at);
    if (eol == std::string::npos) eol = self.size();
    const std::string line = self.substr(at, eol - at);
    at = eol + 1;
    const std::size_t a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (controllers.empty()) {
      v2 = path == "/" ? std::string() : path;
      haveV2 = true;
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      v1 = path == "/" ? std::string() : path;
      haveV1 = true;
    }
  }
  std::vector<CgroupFiles> candidates;
  if (haveV1) {
    for (const std::string& dir : {"/sys/fs/cgroup/memory" + v1, std::string("/sys/fs/cgroup/memory")})
      candidates.push_back({dir + "/memory.limit_in_bytes", dir + "/memory.usage_in_bytes", {}});
  }
  if (haveV2) {
    for (const std::string& dir : {"/sys/fs/cgroup" + v2, std::string("/sys/fs/cgroup"),
                                   "/sys/fs/cgroup/unified" + v2})
      candidates.push_back({dir + "/memory.max", dir + "/memory.current", {}});
  }
  for (CgroupFiles& c : candidates) {
    c.limitText = ReadSmallFile(c.limit);
    if (!c.limitText.empty()) return c;
  }
  return {};
}

}  // namespace

std::int64_t MemAvailableOf(const std::string& meminfo) {
  const std::size_t at = meminfo.find("MemAvailable:");
  if (at == std::string::npos) return -1;
  // 13 is the length of "MemAvailable:". The figure is in kB, so 2048 returns 2097152.
  const char* p = meminfo.c_str() + at + 13;
  char* end = nullptr;
  const long long kb = std::strtoll(p, &end, 10);  // leading blanks are skipped
  return end == p || kb < 0 ? -1 : static_cast<std::int64_t>(kb) * 1024;
}

std::int64_t CgroupRoomOf(const std::string& limit, const std::string& usage) {
  const std::int64_t max = Number(limit), used = Number(usage);
  // "max", or the v1 way of saying no limit (a number near the largest page-aligned one).
  if (max < 0 || used < 0 || max >= (std::int64_t{1} << 60)) return -1;
  // Usage above the limit gives 0, since a negative result would read as unknown.
  return std::max<std::int64_t>(0, max - used);
}

std::int64_t AvailableMemory() {
  // The group and its limit are read once; only its usage changes from call to call, and
  // without a limit it does not matter.
  static const CgroupFiles cgroup = FindCgroup();
  static const bool limited = CgroupRoomOf(cgroup.limitText, "0") >= 0;
  std::int64_t room = MemAvailableOf(ReadSmallFile("/proc/meminfo"));
  if (limited) {
    const std::int64_t left = CgroupRoomOf(cgroup.limitText, ReadSmallFile(cgroup.usage));
    if (left >= 0) room = room < 0 ? left : std::min(room, left);
  }
  return room;
}

}  // namespace os
