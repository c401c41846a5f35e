// How much memory the process can still take without pushing the machine into swap or the
// out-of-memory killer.
#pragma once
#include <cstdint>
#include <string>

namespace os {

// Bytes available now: the system's MemAvailable, and no more than the process's cgroup
// has left under its limit. -1 when neither can be read.
std::int64_t AvailableMemory();

// The parts, for tests: MemAvailable from a /proc/meminfo text (-1 when absent), and what
// a cgroup limit leaves given its limit and usage texts ("max" = none, -1).
std::int64_t MemAvailableOf(const std::string& meminfo);
std::int64_t CgroupRoomOf(const std::string& limit, const std::string& usage);

}  // namespace os
