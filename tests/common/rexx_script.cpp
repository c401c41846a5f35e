/*
 * Runs scripts inside the test process, either one at a time through the host (RunScript) or as a
 * whole batch command line (RunBatch). RecordingConsole stands between script and test: the
 * script's lines and message boxes are stored, and its questions are answered from queues the test
 * fills beforehand. One mutex guards these lists, because the script and the test can use them
 * from different threads. RunBatch redirects the process's own descriptors 0 to 2 for the run and
 * puts them back before reading the results.
 */
#include "common/rexx_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "formats/codec.h"
#include "formats/loadsave.h"
#include "os/path.h"
#include "os/thread.h"
#include "rexx/batch.h"
#include "rexx/host.h"
#include "rexx/mmpm.h"
#include "settings/settings.h"

namespace testing_support {
namespace {

// The scripts' side of a batch run, in this process and keeping what it leaves: the files
// load in order (the first script starts through the loader), the script is awaited and the
// settings are saved. 1 when a load or the script failed. A window system the test installed
// stays; without one, boxes go to standard error.
int RunCommandLineInProcess(const std::vector<std::string>& files, const std::string& programPath) {
  if (!pm::CurrentWindowSystem()) pm::SetWindowSystem(&rexx::BatchWindowSystem());
  settings::Global().Load(programPath, rexx::MmpmLoaded());
  rexx::InstallBatchScriptRunner();
  int status = 0;
  formats::FileRequest req;
  for (const std::string& f : files) {
    os::PathParts p = os::SplitPath(os::FullPath(f));
    const formats::StartResult r = formats::StartLoad(
        {.dir = p.drive + p.dir, .name = p.name + p.ext, .origin = formats::ORIGIN_CMDLINE}, req);
    // A failure is remembered but does not end the loop; the remaining files are still loaded.
    if (r != formats::StartResult::Started || req.result != formats::FE_OK) status = 1;
  }
  if (rexx::FinishBatchScript() != 0) status = 1;
  settings::Global().Save();
  return status;
}

}  // namespace

void RecordingConsole::AddLine(rexx::LineKind kind, const std::string& text) {
  std::lock_guard<std::mutex> l(m_);
  lines_.emplace_back(kind, text);
}

bool RecordingConsole::ReadLine(std::string& line) {
  {
    // The lock ends with this block. Holding it during the wait below would block Lines, Boxes and
    // the queue calls of the test.
    std::lock_guard<std::mutex> l(m_);
    ++reads;
    if (!input_.empty()) {
      line = input_.front();
      input_.pop_front();
      return true;
    }
  }
  // Tells the test that the script is now blocked on input. Only a stop ends the wait; a line
  // queued from here on is not picked up by this call.
  waiting = true;
  while (!rexx::TheHost().Stopping()) os::Sleep(10);
  waiting = false;
  return false;
}

pm::ULONG RecordingConsole::ShowMessage(rexx::MessageRecord& m) {
  std::lock_guard<std::mutex> l(m_);
  pm::ULONG id = pm::DefaultButton(m.buttons);
  if (!answers_.empty()) {
    id = answers_.front();
    answers_.pop_front();
  }
  // Set before the record is copied, so Boxes() also shows which answer was given.
  m.result = id;
  boxes_.push_back(m);
  return id;
}

void RecordingConsole::RequestExit(const std::string& text) {
  ++exits;
  AddLine(rexx::LineKind::Output, text);
}

void RecordingConsole::QueueInput(const std::string& line) {
  std::lock_guard<std::mutex> l(m_);
  input_.push_back(line);
}
void RecordingConsole::QueueAnswer(pm::ULONG id) {
  std::lock_guard<std::mutex> l(m_);
  answers_.push_back(id);
}

std::vector<std::pair<rexx::LineKind, std::string>> RecordingConsole::Lines() {
  std::lock_guard<std::mutex> l(m_);
  return lines_;
}

std::vector<std::string> RecordingConsole::Of(rexx::LineKind kind) {
  std::lock_guard<std::mutex> l(m_);
  std::vector<std::string> out;
  for (auto& [k, t] : lines_)
    if (k == kind) out.push_back(t);
  return out;
}

std::vector<rexx::MessageRecord> RecordingConsole::Boxes() {
  std::lock_guard<std::mutex> l(m_);
  return boxes_;
}

void RunScript(const std::string& path, const std::string& body, RecordingConsole& console) {
  WriteFileBytes(path, body.data(), body.size());
  rexx::Host& h = rexx::TheHost();
  // A script that did not start has nothing to wait for or release.
  if (!h.Start(path, &console)) return;
  // The console must stay alive until the script has ended, so the wait comes before the release.
  h.Wait();
  h.Release();
}

Captured RunBatch(const TempDir& dir, std::vector<std::string> args, const std::string& input) {
  WriteFileBytes(dir.File("stdin"), input.data(), input.size());
  // Text still buffered from before the run would otherwise be written to the capture files.
  std::fflush(stdout);
  std::fflush(stderr);
  int saved[3] = {dup(0), dup(1), dup(2)};
  int in = open(dir.File("stdin").c_str(), O_RDONLY);
  int out = open(dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(in, 0), dup2(out, 1), dup2(err, 2);
  int status = RunCommandLineInProcess(args, dir.File("varnek"));
  // Flushes while descriptors 1 and 2 still point at the files; after the restore below, the run's
  // last output would go to the test's own streams.
  std::fflush(stdout);
  std::fflush(stderr);
  for (int i = 0; i < 3; ++i) dup2(saved[i], i), close(saved[i]);
  close(in), close(out), close(err);
  return {status, ReadFileText(dir.File("stdout")), ReadFileText(dir.File("stderr"))};
}

}  // namespace testing_support
