// file('OPEN', ...) and file('SAVE', ...) outside test mode: a script's arguments load a
// real file and save the sample, and a save that says it succeeded is loaded back.
//
// Input: a first line of arguments separated by commas, then the file's bytes. The first
// argument is the extension of the file opened, the arguments up to one reading SAVE go
// after its name, the one after SAVE is the extension of the file saved and the rest go
// after that name. The names themselves are the harness's: in.EXT and out.EXT in its own
// directory, so no input can reach a file outside it.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "formats/filetypes.h"
#include "harness.h"
#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"
#include "sample/sample.h"

namespace {

using fuzz::Check;

// Letters and digits only, at most 8: a name's extension and nothing else.
std::string Ext(const std::string& s) {
  std::string e;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)) && e.size() < 8) e += c;
  return e.empty() ? std::string() : "." + e;
}

int Call(rexx::ScriptContext& ctx, rexx::Tokens args, std::string& result) {
  result.clear();
  int code = rexx::DispatchFunction(ctx, "file", args, result);
  Check(process::Lock().Query(process::SampleLock::kSilent) == 0);
  return code;
}

void Run(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = text.find('\n');
  if (eol == std::string::npos) return;
  rexx::Tokens args;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const bool last = comma == std::string::npos || comma > eol;
    args.push_back(text.substr(start, (last ? eol : comma) - start));
    if (last) break;
    start = comma + 1;
  }
  const std::string dir = fuzz::WorkDir() + "/";
  const std::string in = "in" + Ext(args[0]);
  const std::string out = "out";
  unlink((dir + in).c_str());
  fuzz::WriteFile(dir + in, data + eol + 1, size - eol - 1);

  rexx::Tokens open = {"OPEN", in}, save = {"SAVE", out};
  rexx::Tokens* into = &open;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (into == &open && args[i] == "SAVE") {
      into = &save;
      if (++i < args.size()) save[1] = out + Ext(args[i]);
      continue;
    }
    into->push_back(args[i]);
  }

  rexx::ScriptContext ctx;
  std::string result;
  Check(Call(ctx, {"OPENPATH", dir}, result) == 0);
  Check(Call(ctx, {"SAVEPATH", dir}, result) == 0);
  Call(ctx, open, result);
  unlink((dir + save[1]).c_str());
  if (Call(ctx, save, result) != 0) return;
  // Saved as the arguments chose, it loads back the same way; a headerless file with the
  // sample's own rate and channels (the byte order is among the save's arguments).
  const sample::SampleBuffer saved = sample::Shared().Current();
  std::int32_t type = formats::TypeFromExtension(save[1]);
  if (std::int32_t forced = sample::Shared().SaveTypeOverride()) type = forced;
  std::string ignored;
  if (save.size() > 3)
    type = formats::ScriptTypes()[rexx::MatchWord(rexx::Kind::FileType, &save[3], ignored) - 1];
  rexx::Tokens back = {"OPEN", save[1]};
  back.insert(back.end(), save.begin() + 2, save.end());
  if (formats::IsHeaderless(type)) {
    const int c = saved.format.channels;
    // A rate or channel count no script can name.
    if (saved.format.rate < 1 || saved.format.rate > 65535 || (c != 1 && c != 2 && c != 4)) return;
    if (back.size() == 2)
      back.insert(back.end(), {"FORMAT", formats::FileTypeInfoOf(type)->scriptWord});
    back.insert(back.end(),
                {"RATE", std::to_string(saved.format.rate), "CHANNELS", std::to_string(c)});
  }
  Check(Call(ctx, back, result) == 0);
  Check(sample::Shared().Current().HasData());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FirstStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetToFirstStart();
  rexx::TheHost().testMode = false;
  sample::Shared().Clear();
  Run(data, size);
  sample::Shared().Clear();
  Check(process::Memory().OutstandingBytes() == 0);
  return 0;
}
