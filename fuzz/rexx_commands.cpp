// Command text and function arguments from a script, parsed with test mode on so that no
// command acts (no file is loaded, saved or written, no box is shown).
#include <cstddef>
#include <cstdint>
#include <string>

#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static rexx::ScriptContext ctx;
  rexx::Host& h = rexx::TheHost();
  h.testMode = true;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string result;
  if (!text.empty() && text[0] == '(') {
    // "(name,arg,arg...": a function call.
    rexx::Tokens args;
    std::size_t start = 1;
    for (;;) {
      std::size_t comma = text.find(',', start);
      args.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    std::string name = args.front();
    args.erase(args.begin());
    static const char* const names[] = {"file", "message", "query"};
    name = names[static_cast<unsigned char>(name.empty() ? 0 : name[0]) % 3];
    rexx::DispatchFunction(ctx, name, args, result);
  } else {
    rexx::DispatchCommand(ctx, text.data(), static_cast<long>(text.size()), result);
    // Command messages are built to fit the result text (function values are cut by the host).
    if (result.size() > rexx::kResultSize - 1) __builtin_trap();
  }
  return 0;
}
