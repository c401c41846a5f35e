/*
 * Loads the library at run time and fills one table of its entry points under a single mutex, so a
 * caller gets a complete table or nullptr.
 */
#include "formats/sndfile_lib.h"

#include <mutex>

#include "os/thread.h"

namespace formats::sndfile {
namespace {

std::mutex g_mutex;
std::string g_name = "libsndfile.so.1";
void* g_handle = nullptr;
Library g_lib;

}  // namespace

const Library* Get() {
  std::lock_guard<std::mutex> g(g_mutex);
  if (g_handle) return &g_lib;
  void* handle = os::LoadModule(g_name.c_str());
  if (!handle) return nullptr;
  // Filled as a local and copied to g_lib only once every entry is found, so a failed try leaves
  // g_handle null and g_lib unchanged.
  Library lib;
  bool complete = true;
#define VARNEK_SNDFILE_LOOKUP(name, type)                                \
  lib.name = reinterpret_cast<std::add_pointer_t<type>>(os::QueryProcAddr(handle, #name)); \
  complete = complete && lib.name != nullptr;
  VARNEK_SNDFILE_ENTRIES(VARNEK_SNDFILE_LOOKUP)
#undef VARNEK_SNDFILE_LOOKUP
  if (!complete) {
    os::FreeModule(handle);
    return nullptr;
  }
  g_lib = lib;
  g_handle = handle;
  return &g_lib;
}

bool Bound() {
  std::lock_guard<std::mutex> g(g_mutex);
  return g_handle != nullptr;
}

void SetLibraryName(const std::string& name) {
  std::lock_guard<std::mutex> g(g_mutex);
  if (g_handle) os::FreeModule(g_handle);
  g_handle = nullptr;
  // Get() hands out the address of g_lib, so a pointer kept from before sees null entries from
  // here on.
  g_lib = Library{};
  g_name = name;
}

}  // namespace formats::sndfile
