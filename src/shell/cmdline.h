// The files of the command line, as the desktop program and a batch run both take them.
#pragma once
#include <string>

#include "formats/loadsave.h"

namespace shell {

// One argument as the loader takes it: directory and name, each cut to what the loader's
// path fields hold.
struct CommandLineFile {
  std::string dir, name;
  bool IsScript() const;
};
CommandLineFile SplitArgument(const std::string& arg);

// Loads a sound file of the command line on the calling thread. A failure counts for a batch
// run's exit status, and a file that opened but did not load gets its box (the loader has
// shown the one of a file it could not open). True when it loaded.
bool LoadArgument(const CommandLineFile& f, formats::FileRequest& req);

}  // namespace shell
