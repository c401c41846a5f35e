#include "common/rexx_script.h"

#include "os/thread.h"
#include "rexx/host.h"

namespace testing_support {

void RecordingConsole::AddLine(rexx::LineKind kind, const std::string& text) {
  std::lock_guard<std::mutex> l(m_);
  lines_.emplace_back(kind, text);
}

bool RecordingConsole::ReadLine(std::string& line) {
  {
    std::lock_guard<std::mutex> l(m_);
    ++reads;
    if (!input_.empty()) {
      line = input_.front();
      input_.pop_front();
      return true;
    }
  }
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
  if (!h.Start(path, &console)) return;
  h.Wait();
  h.Release();
}

}  // namespace testing_support
