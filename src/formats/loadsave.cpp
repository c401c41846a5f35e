#include "formats/loadsave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "formats/dispatch.h"
#include "formats/replace_file.h"
#include "ids.h"
#include "sample/sample.h"
#include "sample/stream.h"
#include "settings/settings.h"
#include "process/process.h"

namespace formats {

struct FileRequest::Io {
  sample::Stream stream;
  std::string dir, name;
};

namespace {

std::mutex g_runnerMutex;
ScriptRunner g_runner;

void PostDone(const FileRequest& req, std::uint32_t command, pm::MPARAM mp2) {
  if (!req.notify) return;
  pm::WinPostMsg(req.notify, pm::WM_COMMAND, ids::CMD_PROGRESS, 100);
  pm::WinPostMsg(req.notify, pm::WM_COMMAND, command, mp2);
}

// A worker may start only when the previous one of the request has ended.
bool PrepareThread(FileRequest& req) {
  if (req.Running()) return false;
  if (req.thread && req.thread->Joinable()) req.thread->Join();
  if (!req.thread) req.thread = std::make_unique<os::Thread>();
  return true;
}

// The load reads into a private copy of the record and puts it back only when it succeeded,
// so nobody sees a half-read sample, and a failed or aborted load changes nothing: the
// previous sample stays current with its name, type and modified flag.
void LoadWorker(FileRequest& req) {
  sample::SharedSample& shared = sample::Shared();
  std::shared_ptr<FileRequest::Io> io = req.io;
  int code = FE_HEADER;
  // The wait ends when the lock is released, or at once on an abort.
  if (process::SampleLock::Guard held{process::Lock()}) {
    std::uint32_t flags =
        settings::Global().TestFlag(settings::SF_REQUIRE_AU_HEADER) ? 0 : LOAD_HEADERLESS_AU;
    sample::SampleStore store = shared.Snapshot();
    // With undo on the previous sample becomes the undo copy of the new one.
    sample::Replace(store, sample::SampleFormat{}, 0, nullptr, nullptr);
    code = LoadDispatch(store, io->stream, req.type, req.path, flags, req.rate, req.channels,
                        req.byteOrder);
    const bool aborted = os::StopRequested();
    if (aborted) code = FE_HEADER;  // an aborted load ends as if the file had ended there
    if (!aborted && req.background) os::Pause(100);
    if (code == FE_OK) {
      sample::SetName(store, req.path);
      // An empty file is a sample without values, which the program does not keep.
      if (store.current.count == 0) {
        ErrorBox("The sound file has no data.  Aborting.", "File Read");
        sample::Clear(store);
      }
      shared.Commit(std::move(store));
    } else if (code == FE_HEADER && sample::UndoAvailable(store) && store.current.HasData()) {
      // What a file cut short gave stays reachable as the undo copy.
      sample::SampleBuffer partial = std::move(store.current);
      shared.Update([&partial](sample::SampleStore& s) { s.undo = std::move(partial); });
    }
  }
  req.result = code;
  io->stream.Close();
  req.active = false;
  PostDone(req, ids::CMD_LOAD_DONE, req.origin);
}

// The save goes to a new file beside the target, renamed over it only when complete.
int WriteBeside(const std::string& linkPath, sample::SampleStore& store, SavePlan& plan) {
  // Saving over a symbolic link replaces the file it points to, not the link.
  std::string path = linkPath;
  struct stat lst;
  if (lstat(linkPath.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (char* real = realpath(linkPath.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  std::string dir = path.substr(0, path.rfind('/') + 1);
  if (dir.empty()) dir = "./";
  // What saves killed before they renamed left here goes first.
  RemoveStaleSaveTemps(dir);
  std::string tmpl;
  int fd = CreateSaveTemp(dir, tmpl);
  if (fd < 0) return FE_WRITE_FAILED;
  struct stat st;
  // The rename gives the path a new file: a file with other hard links keeps its old
  // content under those names (the save never writes into the file it replaces).
  const bool replacing = stat(path.c_str(), &st) == 0;
  if (replacing) {
    CopyFileIdentity(fd, path);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  const std::int32_t wasModified = store.current.modified;
  sample::Stream out;
  int code = FE_WRITE_FAILED;
  if (out.Open(tmpl, "wb")) {
    code = RunSaveDispatch(store, out, plan);
    bool written = out.Close();
    if (code == FE_OK && !written) code = FE_WRITE_FAILED;
    if (code == FE_OK && os::StopRequested()) code = FE_HEADER;
    if (code == FE_OK) {
      // Only a file that replaces another has content a crash could lose: its old one.
      // A new file is renamed into place without waiting for the disk.
      if (replacing) {
        int sync = open(tmpl.c_str(), O_RDONLY);
        if (sync >= 0) {
          fsync(sync);
          close(sync);
        }
      }
      if (std::rename(tmpl.c_str(), path.c_str()) != 0) code = FE_WRITE_FAILED;
    }
  }
  if (code != FE_OK) {
    std::remove(tmpl.c_str());
    store.current.modified = wasModified;
  }
  close(fd);  // the lock that marks the file as being written ends here
  return code;
}

// The writers force the description of a private copy; what they leave in it (the modified
// flag, a description a format keeps) is put back with the name.
void SaveWorker(FileRequest& req) {
  sample::SharedSample& shared = sample::Shared();
  int code = FE_HEADER;
  if (process::SampleLock::Guard held{process::Lock()}) {
    sample::SampleStore store = shared.Snapshot();
    SavePlan plan;
    code = PrepareSaveDispatch(store, req.type, req.path, req.origin != ORIGIN_REXX ? 1 : 0,
                               req.byteOrder, plan);
    // Nothing can be written without a writer; that is no success.
    if (code == FE_NOT_WRITABLE) code = FE_WRITE_FAILED;
    if (code == FE_OK) code = WriteBeside(req.path, store, plan);
    // Only a save that wrote its file names the sample after it.
    if (code == FE_OK) sample::SetName(store, req.path);
    shared.Commit(std::move(store));
  }
  req.result = code;
  req.active = false;
  PostDone(req, ids::CMD_SAVE_DONE, 0);
}

// What every operation of a request records before its worker starts.
void Arm(FileRequest& req, std::shared_ptr<FileRequest::Io> io, pm::HWND notify, int background,
         const std::string& dir, const std::string& name, std::int32_t type, std::int32_t origin,
         std::int32_t byteOrder) {
  io->dir = dir;
  io->name = name;
  req.io = std::move(io);
  req.path = dir + name;
  req.type = type;
  req.result = FE_OK;
  req.notify = notify;
  req.background = background;
  req.origin = origin;
  req.byteOrder = byteOrder;
}

}  // namespace

StartResult StartLoad(const LoadRequest& load, FileRequest& req) {
  if (load.name.empty()) return StartResult::Refused;
  if (!PrepareThread(req)) return StartResult::Refused;
  std::string path = load.dir + load.name;
  auto io = std::make_shared<FileRequest::Io>();
  // Only a regular file is a file to load: a directory opens for reading here, and a FIFO
  // would hold this thread (the window thread, for the dialogs) until someone writes to it.
  if (!io->stream.OpenRegularFile(path)) {
    ErrorBox("The specified file was not found.\n\n" + path, "Open File");
    return StartResult::Refused;
  }
  Arm(req, std::move(io), load.notify, load.background ? 1 : 0, load.dir, load.name, load.type,
      load.origin, load.byteOrder);
  req.rate = load.rate;
  req.channels = load.channels;
  if (req.type == FT_AUTO) req.type = TypeFromExtension(load.name);

  if (req.type == FT_CMD) {
    req.io->stream.Close();
    req.origin = ORIGIN_REXX;
    ScriptRunner runner;
    {
      std::lock_guard<std::mutex> g(g_runnerMutex);
      runner = g_runner;
    }
    if (runner) runner(load.dir, load.name);
    if (load.notify) pm::WinPostMsg(load.notify, pm::WM_COMMAND, ids::CMD_LOAD_DONE, ORIGIN_REXX);
    return StartResult::Started;
  }
  if (load.background) {
    req.active = true;
    req.thread->Start([&req] { LoadWorker(req); });
    return StartResult::Started;
  }
  LoadWorker(req);
  return StartResult::Started;
}

int StartSave(pm::HWND notify, int background, const std::string& dir, const std::string& name,
              std::int32_t type, std::int32_t origin, std::int32_t byteOrder, FileRequest& req) {
  if (name.empty()) return 1;
  if (!PrepareThread(req)) return 1;
  std::string path = dir + name;
  if (type == FT_AUTO) {
    type = TypeFromExtension(name);
    if (std::int32_t forced = sample::Shared().SaveTypeOverride()) type = forced;
  }
  // Movies and scripts cannot be written, nor can a sample without values or one whose
  // rate, channels or length the format cannot hold: refuse before the file is touched.
  const int refusal = IsWritableType(type) ? SaveRefusal(sample::Shared().Current(), type)
                                           : FE_WRITE_FAILED;
  const std::string refused = "The operation specified cannot be performed on the file.\n\n" + path;
  if (refusal != FE_OK) {
    ErrorBox(refusal == FE_WRITE_FAILED ? refused : FileErrorMessage(refusal, path), "Save File");
    return 1;
  }
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    if (pm::WinMessageBox(pm::MainFrame(), "The file specified already exists.  Overwrite?\n\n" + path,
                          "Save File", pm::MB_YESNO | pm::MB_WARNING | pm::MB_MOVEABLE) !=
        pm::MBID_YES)
      return 1;
  }
  // The new file is created beside the target, so its directory must take it.
  std::string parent = path.substr(0, path.rfind('/') + 1);
  struct stat st;
  bool isDir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  bool targetReadOnly = access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0;
  if (isDir || targetReadOnly ||
      access(parent.empty() ? "." : parent.c_str(), W_OK | X_OK) != 0) {
    ErrorBox(refused, "Save File");
    return 1;
  }
  Arm(req, std::make_shared<FileRequest::Io>(), notify, background, dir, name, type, origin,
      byteOrder);
  if (background) {
    req.active = true;
    req.thread->Start([&req] { SaveWorker(req); });
  } else {
    SaveWorker(req);
  }
  return 0;
}

int AbortLoad(FileRequest& req) {
  if (!req.Running()) return 1;
  req.thread->RequestStop();
  return 0;
}

int AbortSave(FileRequest& req) { return AbortLoad(req); }

void EndRequest(FileRequest& req) {
  if (!req.thread) return;
  req.thread->RequestStop();
  if (req.thread->Joinable()) req.thread->Join();
}

void SetScriptRunner(ScriptRunner runner) {
  std::lock_guard<std::mutex> g(g_runnerMutex);
  g_runner = std::move(runner);
}

}  // namespace formats
