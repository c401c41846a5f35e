/*
 * Reads argv once from left to right and stops at the first argument that settles the run by
 * itself. Files and options may be mixed; files keep their order in opt.arguments. Nothing is
 * printed here: the texts go back through out and err with the exit status.
 */
#include "shell/options.h"

namespace shell {

std::string UsageText() {
  return "Usage: varnek [OPTION]... [FILE]...\n"
         "Sound-sample editor and converter. Sound files given on the command line are\n"
         "loaded in order; the first REXX script (.cmd) among them is run, and the files\n"
         "after it are left alone.\n"
         "\n"
         "Options:\n"
         "  --batch     run without showing a window: message boxes are written to\n"
         "              standard error as \"caption: text\" and answered with their\n"
         "              default button, dialogs that need an answer are cancelled, and\n"
         "              the program ends when the command line has been processed.\n"
         "              Exit status 0 when every file loaded, 1 otherwise.\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n"
         "  --          the arguments that follow are files, even if they begin with -\n";
}

int ParseOptions(int argc, char** argv, ProgramOptions& opt, std::string& out, std::string& err) {
  // Starts from a fresh record, so a reused opt keeps no files or batch flag from an earlier call.
  opt = ProgramOptions{};
  opt.programPath = argc > 0 && argv[0] ? argv[0] : "varnek";
  bool filesOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i] ? argv[i] : "";
    if (!filesOnly && a == "--") {
      filesOnly = true;
    } else if (!filesOnly && a == "--version") {
      // The first deciding argument wins: "--help --bogus" returns 0, while "--bogus --help"
      // returns 2.
      out = std::string("Varnek ") + VARNEK_VERSION + "\n";
      return 0;
    } else if (!filesOnly && a == "--help") {
      out = UsageText();
      return 0;
    } else if (!filesOnly && a == "--batch") {
      // A lone "-" has size 1, so it passes this and the next test and is stored as a file name.
      opt.batch = true;
    } else if (!filesOnly && a.size() > 1 && a[0] == '-') {
      err = "varnek: unknown option '" + a + "'\nTry 'varnek --help' for more information.\n";
      return 2;
    } else {
      opt.arguments.push_back(a);
    }
  }
  return -1;
}

}  // namespace shell
