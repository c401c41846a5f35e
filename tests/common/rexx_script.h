// Runs real scripts through the host with a console that records every line.
#pragma once
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/scripted_ws.h"
#include "rexx/console.h"

namespace testing_support {

class RecordingConsole : public rexx::Console {
 public:
  void AddLine(rexx::LineKind kind, const std::string& text) override;
  // Answers from the queued input; with none queued, waits until the script is stopped.
  bool ReadLine(std::string& line) override;
  pm::ULONG ShowMessage(rexx::MessageRecord& m) override;
  void RequestExit(const std::string& text) override;
  void Ended() override { ended = true; }

  void QueueInput(const std::string& line);
  void QueueAnswer(pm::ULONG id);

  std::vector<std::pair<rexx::LineKind, std::string>> Lines();
  // The texts of one kind of line, in order.
  std::vector<std::string> Of(rexx::LineKind kind);
  std::vector<rexx::MessageRecord> Boxes();
  int reads = 0;
  int exits = 0;
  std::atomic<bool> ended{false};
  std::atomic<bool> waiting{false};

 private:
  std::mutex m_;
  std::vector<std::pair<rexx::LineKind, std::string>> lines_;
  std::deque<std::string> input_;
  std::deque<pm::ULONG> answers_;
  std::vector<rexx::MessageRecord> boxes_;
};

// Writes body as NAME.cmd in dir, runs it to its end and detaches the console.
void RunScript(const std::string& path, const std::string& body, RecordingConsole& console);

// What a batch run left on the standard streams, and its exit status.
struct Captured {
  int status;
  std::string out, err;
};
// Runs the batch command line (varnek --batch args...) with standard input, output and error
// on files of dir; the program path is dir/varnek.
Captured RunBatch(const TempDir& dir, std::vector<std::string> args, const std::string& input = "");

}  // namespace testing_support
