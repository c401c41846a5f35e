/*
 * Connects the host to the Regina interpreter through callbacks. Registration comes first, as
 * RunInterpreter names the environment and the exit when it starts the script. While the script
 * runs, its commands, function calls and console traffic arrive in the three handlers, which
 * convert the interpreter's strings, pass the work to TheHost() and write any answer back through
 * SetRx. The handlers keep no state of their own. Deregistration follows once the script is done.
 */
#include "rexx/regina.h"

#define INCL_RXSHV
#define INCL_RXSUBCOM
#define INCL_RXFUNC
#define INCL_RXSYSEXIT
#include <rexxsaa.h>

#include <cstring>
#include <vector>

#include "rexx/halt.h"
#include "rexx/host.h"
#include "rexx/language.h"

namespace rexx {
namespace {

constexpr const char* kEnv = "Varnek";
constexpr const char* kExit = "Varnekexit";
const char* const kFunctions[] = {"query", "message", "file"};

// Hands text back in the interpreter's buffer, or in a new one when it does not fit.
void SetRx(PRXSTRING r, const std::string& text) {
  // One byte more than the text is needed for the closing NUL, so a text of exactly strlength
  // bytes gets a new block. It comes from RexxAllocateMemory because the interpreter is the one
  // that releases it.
  if (!r->strptr || r->strlength < text.size() + 1) {
    char* p = static_cast<char*>(RexxAllocateMemory(static_cast<ULONG>(text.size() + 1)));
    if (!p) {
      r->strlength = 0;
      return;
    }
    r->strptr = p;
  }
  std::memcpy(r->strptr, text.data(), text.size());
  r->strptr[text.size()] = '\0';
  r->strlength = static_cast<ULONG>(text.size());
}

std::string FromRx(const RXSTRING& r) {
  return r.strptr ? std::string(r.strptr, r.strlength) : std::string();
}

APIRET APIENTRY SubcomHandler(PRXSTRING cmd, PUSHORT flags, PRXSTRING ret) {
  std::string rc;
  unsigned short f = RXSUBCOM_OK;
  unsigned long r = TheHost().Command(cmd->strptr ? cmd->strptr : "", cmd->strlength, &f, rc);
  *flags = f;
  SetRx(ret, rc);
  return static_cast<APIRET>(r);
}

APIRET APIENTRY FunctionHandler(PCSZ name, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING ret) {
  std::vector<std::string> args;
  args.reserve(argc);
  // An omitted argument has a null strptr and reaches the host as an empty string.
  for (ULONG i = 0; i < argc; ++i) args.push_back(FromRx(argv[i]));
  std::string value;
  unsigned long r = TheHost().Function(name ? name : "", argc, args.data(), value);
  SetRx(ret, value);
  return static_cast<APIRET>(r);
}

LONG APIENTRY ExitHandler(LONG function, LONG subfunction, PEXIT params) {
  if (function == RXINI) {
    InterpreterReady();
    return RXEXIT_NOT_HANDLED;
  }
  if (function != RXSIO) return RXEXIT_NOT_HANDLED;
  // The console parameter blocks, read by the host.
  switch (subfunction) {
    case RXSIOSAY:
    case RXSIOTRC: {
      auto* p = reinterpret_cast<RXSIOSAY_PARM*>(params);
      return TheHost().SioExit(subfunction, FromRx(p->rxsio_string), nullptr);
    }
    case RXSIOTRD: {
      auto* p = reinterpret_cast<RXSIOTRD_PARM*>(params);
      std::string line;
      long r = TheHost().SioExit(subfunction, std::string(), &line);
      SetRx(&p->rxsiotrd_retc, line);
      return r;
    }
    default:
      return TheHost().SioExit(subfunction, std::string(), nullptr);
  }
}

}  // namespace

void RegisterWithInterpreter() {
  for (const char* f : kFunctions) RexxRegisterFunctionExe(f, FunctionHandler);
  RexxRegisterSubcomExe(kEnv, SubcomHandler, nullptr);
  RexxRegisterExitExe(kExit, ExitHandler, nullptr);
}

void DeregisterFromInterpreter() {
  RexxDeregisterSubcom(kEnv, nullptr);
  RexxDeregisterExit(kExit, nullptr);
  for (const char* f : kFunctions) RexxDeregisterFunction(f);
}

long RunInterpreter(const std::string& path, std::string& text) {
  // RXINI only tells the halt that the interpreter is ready.
  RXSYSEXIT exits[] = {{const_cast<char*>(kExit), RXSIO},
                       {const_cast<char*>(kExit), RXINI},
                       {nullptr, RXENDLST}};
  char buffer[kResultSize] = {};
  RXSTRING result;
  MAKERXSTRING(result, buffer, sizeof buffer);
  SHORT rc = 0;
  long r = static_cast<long>(RexxStart(0, nullptr, path.c_str(), nullptr, kEnv, RXCOMMAND,
                                       exits, &rc, &result));
  // Cleared first, so a failed run or a script without a RETURN value leaves no old text behind.
  text.clear();
  if (r == 0 && result.strptr && result.strlength > 0) text = FromRx(result);
  // The interpreter puts a block of its own in result when the value does not fit the local
  // buffer. That block must be freed, the stack buffer must not, and the free has to come after
  // the copy into text.
  if (result.strptr && result.strptr != buffer) RexxFreeMemory(result.strptr);
  return r;
}

}  // namespace rexx
