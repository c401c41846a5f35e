// Where a script's console goes: the "REXX output" window, or standard streams in batch mode.
//
// Every call comes from the script thread and may block until the line is shown or the box
// is answered.
#pragma once
#include <string>

#include "pm/api.h"

namespace rexx {

// Kinds of output line; each is drawn in its own colour of the REXX options.
enum class LineKind { Input, Output, Error, Command };

// What message() asks the user.
struct MessageRecord {
  std::string text;
  std::string title;
  pm::ULONG buttons = 0;
  pm::ULONG icon = 0;
  pm::ULONG flags = 0;
  pm::ULONG result = 0;
};

class Console {
 public:
  virtual ~Console() = default;
  virtual void AddLine(LineKind kind, const std::string& text) = 0;
  // Reads one console line (at most 259 characters). False when the script is being stopped
  // before a line was complete.
  virtual bool ReadLine(std::string& line) = 0;
  // Shows the box and returns the button id.
  virtual pm::ULONG ShowMessage(MessageRecord& m) = 0;
  // VARNEK EXIT: the program's exit confirmation, then text as an output line.
  virtual void RequestExit(const std::string& text) = 0;
  // The script thread has finished (its last call).
  virtual void Ended() = 0;
};

// The program's exit confirmation (the same as the main window's Alt+X): true when the user
// agreed, in which case the main frame has been asked to close.
bool ConfirmProgramExit(pm::HWND owner);
// Closing the frame any other way: with a modified sample, Alt+X's question; true = close.
bool ModifiedSampleMayGo(pm::HWND owner);

}  // namespace rexx
