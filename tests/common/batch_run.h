// Runs the batch command line in this process with its standard streams on files.
#pragma once
#include <string>
#include <vector>

#include "common/scripted_ws.h"

namespace testing_support {

struct Captured {
  int status;
  std::string out, err;
};

// Sound files and scripts as on `varnek --batch`'s command line; input is the standard input.
Captured RunBatch(const TempDir& dir, std::vector<std::string> args, const std::string& input = "");

}  // namespace testing_support
