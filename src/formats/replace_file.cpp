#include "formats/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace formats {

int CreateSaveTemp(const std::string& dir, std::string& path) {
  path = dir + kSavePrefix + std::to_string(getpid()) + "-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return -1;
  // A sweep by another process can come between mkstemp and this lock; it spares the file
  // as long as this process lives, by its name.
  flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

namespace {

// The process id in a temporary file's name, or 0 when the name has none.
pid_t WriterOf(const char* name) {
  const std::size_t prefix = std::strlen(kSavePrefix);
  if (std::strncmp(name, kSavePrefix, prefix) != 0) return 0;
  const char* digits = name + prefix;
  char* end = nullptr;
  long pid = std::strtol(digits, &end, 10);
  if (end == digits || *end != '-' || pid <= 0 || std::strlen(end + 1) != 6) return 0;
  return static_cast<pid_t>(pid);
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

int RemoveStaleSaveTemps(const std::string& dir) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    pid_t writer = WriterOf(e->d_name);
    if (writer == 0 || writer == getpid() || Alive(writer)) continue;
    std::string path = dir + e->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // Only regular files of this user, and only when no writer holds them (a writer in
    // another process namespace shows a pid that means nothing here).
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (unlink(path.c_str()) == 0) ++removed;
    }
    close(fd);
  }
  closedir(d);
  return removed;
}

void CopyFileIdentity(int fd, const std::string& replaced) {
  struct stat st;
  if (stat(replaced.c_str(), &st) != 0) return;
  // Owner first: a change of owner clears the set-id bits the mode then puts back. Each
  // part the process may not set (another user's file, a group it is not in) stays ours.
  if (fchown(fd, st.st_uid, st.st_gid) != 0) fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  fchmod(fd, st.st_mode & 07777);
  ssize_t size = listxattr(replaced.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  size = listxattr(replaced.c_str(), names.data(), names.size());
  if (size <= 0) return;
  std::vector<char> value;
  for (const char* n = names.data(); n < names.data() + size; n += std::strlen(n) + 1) {
    ssize_t len = getxattr(replaced.c_str(), n, nullptr, 0);
    if (len < 0) continue;
    value.resize(static_cast<std::size_t>(len) + 1);
    len = getxattr(replaced.c_str(), n, value.data(), value.size());
    if (len >= 0) fsetxattr(fd, n, value.data(), static_cast<std::size_t>(len), 0);
  }
}

}  // namespace formats
