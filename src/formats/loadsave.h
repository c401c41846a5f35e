// Background (or synchronous) load and save of the sample in memory.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "os/thread.h"
#include "pm/api.h"

namespace formats {

enum LoadOrigin : std::int32_t {
  ORIGIN_DIALOG = 1, ORIGIN_DROP = 2, ORIGIN_REXX = 3, ORIGIN_CMDLINE = 4,
};

// One record per requester, reused for every operation of its owner.
struct FileRequest {
  pm::HWND notify = 0;          // 0 = synchronous caller, no completion messages
  std::string path;             // directory + file name
  std::int32_t type = 0;
  std::int32_t result = 0;      // FileError of the last operation
  std::int32_t background = 0;
  std::int32_t origin = 0;
  std::int32_t rate = 0;
  std::int16_t channels = 0;
  std::int32_t byteOrder = 0;
  // Internal: the worker and the open file.
  std::unique_ptr<os::Thread> thread;
  struct Io;
  std::shared_ptr<Io> io;
  // From a background start until its worker posts the completion (the thread itself may
  // take a moment longer to end; the next start waits for that).
  std::atomic<bool> active{false};
  bool Running() const { return active.load(); }
};

// What a load is asked to do (build it with designated initializers).
struct LoadRequest {
  std::string dir;  // directory text, ending in its slash (or empty)
  std::string name;
  std::int32_t type = 0;  // FileType; 0 = detect
  std::int32_t origin = ORIGIN_DIALOG;
  pm::HWND notify = 0;      // told when the load ends; 0 = nobody
  bool background = false;  // on a worker of its own; otherwise here, to its end
  // Defaults of a raw file (0 = ask).
  std::int32_t rate = 0;
  std::int16_t channels = 0;
  std::int32_t byteOrder = 0;
};

enum class StartResult { Started, Refused };

// Refused: no name, a file that cannot be opened (its box was shown), or the request's
// previous worker still runs. A synchronous load that started has ended on return, with
// its FileError in req.result; a background one posts its end to the notify window.
StartResult StartLoad(const LoadRequest& load, FileRequest& req);
int StartSave(pm::HWND notify, int background, const std::string& dir, const std::string& name,
              std::int32_t type, std::int32_t origin, std::int32_t byteOrder, FileRequest& req);
// Asks the running worker to stop and returns at once: the worker may be waiting for the
// window thread (a box, a prompt), so nobody waits for it here. It ends as an aborted load
// or save does, with its usual completion message. 0 = asked, 1 = nothing was running.
int AbortLoad(FileRequest& req);
int AbortSave(FileRequest& req);
// At exit: stops the worker and waits for it. Only once the window layer's shutdown has
// released every worker waiting for the window thread.
void EndRequest(FileRequest& req);

// How a .CMD file reaches the script host: (directory, name) -> 0 when started.
using ScriptRunner = std::function<int(const std::string& dir, const std::string& name)>;
void SetScriptRunner(ScriptRunner runner);

}  // namespace formats
