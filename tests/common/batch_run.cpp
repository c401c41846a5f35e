/*
 * Runs the batch command line inside the calling process with descriptors 0, 1 and 2 pointed at
 * files in the given directory, then returns the status with the text of both output files.
 */
#include "common/batch_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "rexx/batch.h"

namespace testing_support {

Captured RunBatch(const TempDir& dir, std::vector<std::string> args, const std::string& input) {
  WriteFileBytes(dir.File("stdin"), input.data(), input.size());
  // Text already pending in stdio would otherwise be written into the capture files.
  std::fflush(stdout);
  std::fflush(stderr);
  int saved[3] = {dup(0), dup(1), dup(2)};
  int in = open(dir.File("stdin").c_str(), O_RDONLY);
  int out = open(dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(in, 0), dup2(out, 1), dup2(err, 2);
  std::vector<char*> argv;
  // These pointers lead into args, so the vector must stay unchanged until the call returns.
  for (auto& a : args) argv.push_back(a.data());
  std::string program = dir.File("varnek");
  int status = rexx::RunBatchCommandLine(static_cast<int>(argv.size()), argv.data(),
                                         program.c_str());
  // Buffered output has to reach the files before descriptors 1 and 2 are put back.
  std::fflush(stdout);
  std::fflush(stderr);
  for (int i = 0; i < 3; ++i) dup2(saved[i], i), close(saved[i]);
  close(in), close(out), close(err);
  auto text = [&](const char* name) {
    auto b = ReadFileBytes(dir.File(name));
    return std::string(b.begin(), b.end());
  };
  return {status, text("stdout"), text("stderr")};
}

}  // namespace testing_support
