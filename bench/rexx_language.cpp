// The command language's per-call cost: a script issues one dispatch per command.
#include <benchmark/benchmark.h>

#include <string>

#include "rexx/context.h"
#include "rexx/host.h"
#include "rexx/language.h"

namespace {

// Times single calls into the command dispatcher, the query dispatcher and the tokenizer, each
// with input built before the loop. The dispatch loops reuse one context and one result string.
// Test mode is set on the shared host and stays on, so benchmarks that run later in the process
// see it too.
void BM_DispatchCommand(benchmark::State& state) {
  rexx::ScriptContext ctx;
  rexx::TheHost().testMode = true;
  const std::string cmd = "PROPERTIES REXX_DISPLAY_HISTORY 500";
  std::string result;
  for (auto _ : state) {
    int r = rexx::DispatchCommand(ctx, cmd.data(), static_cast<long>(cmd.size()), result);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchCommand);

void BM_DispatchQuery(benchmark::State& state) {
  rexx::ScriptContext ctx;
  rexx::Tokens args{"PROPERTIES", "FORCE_ULAW"};
  std::string result;
  for (auto _ : state) {
    int r = rexx::DispatchFunction(ctx, "QUERY", args, result);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DispatchQuery);

void BM_Tokenize64(benchmark::State& state) {
  std::string line;
  // Gives 80 words, KEYWORD0 to KEYWORD79, in 790 characters with the spaces.
  for (int i = 0; i < 80; ++i) line += "KEYWORD" + std::to_string(i) + " ";
  for (auto _ : state) benchmark::DoNotOptimize(rexx::Tokenize(line));
}
BENCHMARK(BM_Tokenize64);

}  // namespace

BENCHMARK_MAIN();
