/*
 * Splits a command-line argument into directory and name, tells scripts from sound files by the
 * extension alone, and loads a sound file through the formats loader, counting each failure once.
 */
#include "shell/cmdline.h"

#include "formats/dispatch.h"
#include "formats/filetypes.h"
#include "os/path.h"
#include "shell/runstate.h"

namespace shell {

bool CommandLineFile::IsScript() const { return formats::TypeFromExtension(name) == formats::FT_CMD; }

CommandLineFile SplitArgument(const std::string& arg) {
  // The cut to 259 characters comes before the split, so a longer path loses its end, extension
  // included, and a script may no longer be seen as one.
  os::PathParts parts = os::SplitPath(arg.substr(0, 259));
  return {parts.drive.substr(0, 2) + parts.dir.substr(0, 255),
          parts.name.substr(0, 255) + parts.ext.substr(0, 255)};
}

bool LoadArgument(const CommandLineFile& f, formats::FileRequest& req) {
  const formats::StartResult started =
      formats::StartLoad({.dir = f.dir, .name = f.name, .origin = formats::ORIGIN_CMDLINE}, req);
  // A load that started can still have failed, so the request's result counts too.
  if (started == formats::StartResult::Started && req.result == formats::FE_OK) return true;
  CountFailedLoad();
  // The file opened but did not load: say so, or the user never learns why.
  if (started == formats::StartResult::Started)
    formats::ShowFileError(req.result, req.path, "Open File");
  return false;
}

}  // namespace shell
