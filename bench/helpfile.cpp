// Reading the help file happens once at start-up; this keeps it cheap as the text grows.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "help/helpbook.h"
#include "shell/filebrowser.h"
#include "shell/helpfile.h"

namespace {

std::string ShippedHelp() {
  std::string f = __FILE__;
  std::ifstream in(f.substr(0, f.rfind("/bench/")) + "/data/help/varnek.hlp", std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_ParseShippedHelp(benchmark::State& state) {
  std::string text = ShippedHelp();
  for (auto _ : state) {
    shell::HelpFile h;
    benchmark::DoNotOptimize(h.Parse(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseShippedHelp);

// The reader alone, as the installer uses it (the viewer's blocks come on top).
void BM_ReadShippedHelpBook(benchmark::State& state) {
  std::string text = ShippedHelp();
  for (auto _ : state) {
    help::Book b;
    benchmark::DoNotOptimize(b.Parse(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadShippedHelpBook);

// The largest file the parser takes, made of many small panels.
void BM_ParseLargeHelp(benchmark::State& state) {
  std::string text = "VARNEK HELP 1\n";
  for (int i = 1; text.size() < shell::kHelpMaxFileBytes - 200; ++i)
    text += ":panel " + std::to_string(i % 4000 + 1) + " Title\nSome words of body text here.\n- item\n\n";
  for (auto _ : state) {
    shell::HelpFile h;
    benchmark::DoNotOptimize(h.Parse(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLargeHelp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
