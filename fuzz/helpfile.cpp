// Help files come from wherever $HELP points and from beside the installer: any bytes must
// parse without harm, within the caps, and leave only clean text behind, in the book both
// programs read and in the blocks varnek's viewer lays out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "help/helpbook.h"
#include "shell/helpfile.h"

namespace {

bool Clean(const std::string& s) { return help::CleanText(s) == s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  help::Book book;
  bool ok = book.Parse(text);
  if (!ok && book.Size() != 0) std::abort();
  if (book.Size() > help::kMaxPanels) std::abort();
  // Cleaning turns one bad byte into three; nothing else grows beyond what came in.
  std::size_t total = 0;
  for (int id : book.Ids()) {
    const help::Panel* p = book.Find(id);
    if (!p || p->id != id || help::ParseId(std::to_string(id)) != id) std::abort();
    if (p->title.size() > help::kMaxTitle || !Clean(p->title)) std::abort();
    total += p->title.size();
    std::size_t spans = 0;
    for (const auto& b : p->blocks) {
      if (b.spans.empty() || (b.item && b.spans.front().link != 0)) std::abort();
      for (const auto& s : b.spans) {
        if (!Clean(s.text) || s.link < 0 || (s.link == 0 && s.text.empty())) std::abort();
        total += s.text.size();
      }
      spans += b.spans.size();
    }
    if (spans > help::kMaxSpansPerPanel) std::abort();
  }
  if (total > 3 * size) std::abort();

  // The viewer's form: one block per span, in order, none empty.
  shell::HelpFile h;
  if (h.Parse(text) != ok || h.Ids() != book.Ids()) std::abort();
  for (int id : h.Ids()) {
    const shell::HelpPanel* v = h.Find(id);
    const help::Panel* p = book.Find(id);
    if (!v || v->id != id || v->title != p->title) std::abort();
    std::size_t i = 0;
    for (const auto& b : p->blocks) {
      for (const auto& s : b.spans) {
        if (i >= v->blocks.size()) std::abort();
        const shell::HelpBlock& vb = v->blocks[i++];
        if ((vb.kind == shell::HelpBlock::Link) != (s.link != 0) || vb.target != s.link) std::abort();
        if (vb.text.empty() || !Clean(vb.text)) std::abort();
      }
    }
    if (i != v->blocks.size()) std::abort();
  }
  return 0;
}
