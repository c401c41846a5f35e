// The host's side of the script's console: SAY, trace output and console reads through the
// exit, and the lines the host adds itself.
#include "rexx/host.h"

#define INCL_RXSYSEXIT
#include <rexxsaa.h>

#include "rexx/halt.h"
#include "rexx/language.h"

namespace rexx {
namespace {

// The interpreter's "Error 4 ... Program interrupted" for the halt of a runaway recursion
// becomes the resources error it is.
std::string TooDeepMessage(std::string text) {
  const std::string halt = "Program interrupted";
  std::size_t at = text.rfind(halt);
  if (at == std::string::npos || text.compare(0, 8, "Error 4 ") != 0) return text;
  text.replace(at, halt.size(), kTooDeepText);
  text[6] = '5';
  return text;
}

// "%6d +++ " and what follows: the interpreter's traceback of an error.
bool IsTraceback(const std::string& text) {
  return text.size() > 10 && text.compare(6, 5, " +++ ") == 0;
}

}  // namespace

void Host::Line(LineKind kind, const std::string& text) {
  if (kind == LineKind::Command && !echoCommands) return;
  if (kind == LineKind::Error) errorShown = true;
  if (Console* c = console_.load()) c->AddLine(kind, text);
}

void Host::Halted() { Line(LineKind::Error, kHaltedText); }

long Host::SioExit(long subfunction, const std::string& text, std::string* read) {
  switch (subfunction) {
    case RXSIOSAY: {
      if (scriptFailed && !ignoreSyntaxErrors) {
        Halted();
        return lastExit_;
      }
      Line(LineKind::Output, text);
      return lastExit_ = RXEXIT_HANDLED;
    }
    case RXSIOTRC: {
      // After a runaway recursion the traceback has a line per level: the error says it.
      if (NestedTooDeep() && IsTraceback(text)) return lastExit_ = RXEXIT_HANDLED;
      Line(LineKind::Error, NestedTooDeep() ? TooDeepMessage(text) : text);
      return lastExit_ = RXEXIT_HANDLED;
    }
    case RXSIOTRD: {
      std::string line;
      errorShown = false;
      if (Console* c = console_.load(); c && !Stopping()) c->ReadLine(line);
      errorShown = false;
      if (line.size() > kResultSize - 1) line.resize(kResultSize - 1);
      if (read) *read = line;
      return lastExit_ = RXEXIT_HANDLED;
    }
    default:
      return lastExit_ = RXEXIT_NOT_HANDLED;
  }
}

}  // namespace rexx
