// The program's command line.
#pragma once
#include <string>
#include <vector>

namespace shell {

struct ProgramOptions {
  std::string programPath;            // argument 0
  std::vector<std::string> arguments; // sound files and scripts, in order
  bool batch = false;
};

// Reads the program's own options. Returns -1 to go on, otherwise the exit status of an
// option that is complete by itself (--version, --help) or wrong; text goes to out/err.
int ParseOptions(int argc, char** argv, ProgramOptions& opt, std::string& out, std::string& err);
std::string UsageText();

}  // namespace shell
