// The installer reads varnek.hlp from its own folder or from wherever $HELP points: any
// bytes must parse without harm, within the caps, and leave only clean text behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install/helpreader.h"

namespace {

bool Clean(const std::string& s) {
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  install::HelpBook book;
  bool ok = book.Parse(text);
  if (!ok && book.Size() != 0) std::abort();
  if (book.Size() > install::kMaxPanels) std::abort();
  std::size_t panels = 0;
  for (int id : book.Ids()) {
    const install::HelpPanel* p = book.Find(id);
    if (!p || p->id != id || install::ParseHelpId(std::to_string(id)) != id) std::abort();
    if (!Clean(p->title) || p->blocks.size() > install::kMaxBlocks) std::abort();
    for (const auto& b : p->blocks) {
      if (b.spans.empty()) std::abort();
      for (const auto& s : b.spans) {
        if (!Clean(s.text) || s.link < 0) std::abort();
        if (s.link == 0 && s.text.empty()) std::abort();
      }
    }
    ++panels;
  }
  if (panels != book.Size()) std::abort();
  // The text is only ever taken from the file: nothing grows beyond what came in.
  std::size_t total = 0;
  for (int id : book.Ids())
    for (const auto& b : book.Find(id)->blocks)
      for (const auto& s : b.spans) total += s.text.size();
  if (total > size) std::abort();
  return 0;
}
