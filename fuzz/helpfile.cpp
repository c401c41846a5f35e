// Help files come from wherever $HELP points: any bytes must parse without harm, and what
// comes out must be clean text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/helpfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  shell::HelpFile h;
  h.Parse(text);
  if (h.Size() > shell::kHelpMaxPanels) std::abort();
  for (int id : h.Ids()) {
    const shell::HelpPanel* p = h.Find(id);
    if (!p || p->id != id || id <= 0 || p->title.size() > shell::kHelpMaxTitle) std::abort();
    if (shell::CleanHelpText(p->title) != p->title) std::abort();
    for (const auto& b : p->blocks)
      if (shell::CleanHelpText(b.text) != b.text) std::abort();
  }
  return 0;
}
