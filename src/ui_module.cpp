#include "ui_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// The module's bytes, placed in the program by ui_image.cpp.
extern "C" const unsigned char varnek_ui_image[];
extern "C" const unsigned char varnek_ui_image_end[];

namespace {

bool WriteAll(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Loads the image from a file that holds it.
void* OpenCopy(int fd, const std::string& path, std::string& why) {
  const std::size_t size = static_cast<std::size_t>(varnek_ui_image_end - varnek_ui_image);
  if (!WriteAll(fd, varnek_ui_image, size)) {
    why = "cannot write a copy of it";
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) why = dlerror();
  return handle;
}

void* OpenImage(std::string& why) {
  // An anonymous memory file: nothing on disk, gone with the process. It stays open, named
  // through this process's id, so a debugger or a sanitizer's symbolizer can read the
  // module's symbols while the program runs.
  int fd = memfd_create("varnek-ui", MFD_CLOEXEC);
  if (fd >= 0) {
    std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    if (void* h = OpenCopy(fd, path, why)) return h;
    close(fd);
  }
  // Without memory files or /proc: a private temporary file, removed once it is mapped.
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/varnek-ui-XXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    if (why.empty()) why = "cannot make a temporary file";
    return nullptr;
  }
  void* h = OpenCopy(fd, path, why);
  unlink(path.c_str());
  close(fd);
  return h;
}

}  // namespace

const UiModule* LoadUiModule(std::string& why) {
  static UiModule module;
  static void* handle = nullptr;
  if (handle) return &module;
  void* h = OpenImage(why);
  if (!h) {
    why = "cannot load its window code: " + why;
    return nullptr;
  }
  module.desktopMain = reinterpret_cast<shell::DesktopMainFn>(dlsym(h, shell::kDesktopMainSymbol));
  module.batchWindows = reinterpret_cast<shell::BatchWindowsFn>(dlsym(h, shell::kBatchWindowsSymbol));
  if (!module.desktopMain || !module.batchWindows) {
    why = "its window code is incomplete";
    return nullptr;
  }
  handle = h;
  return &module;
}
