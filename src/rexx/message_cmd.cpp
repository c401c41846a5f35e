// message('TEXT', t, 'TITLE', t, 'ASK', buttons, 'ICON', icon [, 'MODE', m] [, 'MOVEABLE', yn])
#include "pm/api.h"
#include "rexx/console.h"
#include "rexx/context.h"
#include "rexx/groups.h"
#include "rexx/host.h"

namespace rexx {
namespace {

// Button styles in the order of the buttons kind's words.
const pm::ULONG kButtons[] = {pm::MB_OK,          pm::MB_OKCANCEL,       pm::MB_CANCEL,
                              pm::MB_ENTER,       pm::MB_ENTERCANCEL,    pm::MB_RETRYCANCEL,
                              pm::MB_ABORTRETRYIGNORE, pm::MB_YESNO,     pm::MB_YESNOCANCEL};
// Icon styles in the order of the icon kind's words.
const pm::ULONG kIcons[] = {pm::MB_NOICON,          pm::MB_ICONHAND,     pm::MB_ICONQUESTION,
                            pm::MB_ICONEXCLAMATION, pm::MB_ICONASTERISK, pm::MB_ICONASTERISK,
                            pm::MB_ICONQUESTION,    pm::MB_ICONEXCLAMATION, pm::MB_ICONHAND};

// Turns the id of the pressed button into the word the script gets back. An id outside the list
// comes out as ERROR, so the script still receives a word rather than empty text.
const char* ButtonWord(pm::ULONG id) {
  switch (id) {
    case pm::MBID_OK: return "OK";
    case pm::MBID_CANCEL: return "CANCEL";
    case pm::MBID_ABORT: return "ABORT";
    case pm::MBID_RETRY: return "RETRY";
    case pm::MBID_IGNORE: return "IGNORE";
    case pm::MBID_YES: return "YES";
    case pm::MBID_NO: return "NO";
    case pm::MBID_ENTER: return "ENTER";
    default: return "ERROR";
  }
}

int Fail(std::string& result, std::string text, int kind) {
  result = std::move(text);
  return Code(B_MESSAGE, kind);
}

}  // namespace

// Takes the keyword pairs in any order and fills a MessageRecord; showing the box is left to the
// action at the end. The first error met ends the parse.
Request ParseMessage(ScriptContext&, const Tokens& args, std::string& result) {
  MessageRecord m;
  enum { TEXT, TITLE, ASK, ICON, MODE, MOVEABLE, SLOTS };
  bool seen[SLOTS] = {};
  for (std::size_t i = 0; i < args.size(); i += 2) {
    int k = LookupKeyword(&args[i]);
    int slot = k == K_TEXT ? TEXT : k == K_TITLE ? TITLE : k == K_ASK ? ASK : k == K_ICON ? ICON
             : k == K_MODE ? MODE : k == K_MOVEABLE ? MOVEABLE : -1;
    if (slot < 0) return Fail(result, Format(msg::kNotApply, args[i]), E_NOT_APPLY);
    // This test comes before the value is fetched, so a repeated keyword at the end of the list is
    // reported as a duplicate even when its value is missing.
    if (seen[slot]) return Fail(result, Format(msg::kDuplicate, args[i]), E_DUPLICATE);
    seen[slot] = true;
    const std::string* v = At(args, i + 1);
    if (!v) return Fail(result, Format(msg::kMissingParam, KeywordName(k)), E_MISSING_PARAM);
    int w = 0;
    switch (slot) {
      case TEXT: m.text = *v; break;
      case TITLE: m.title = *v; break;
      case ASK:
        if ((w = MatchWord(Kind::Buttons, v, result)) == 0) return Code(B_MESSAGE, E_NOT_ACCEPTED);
        // MatchWord counts words from 1 and keeps 0 for no match, hence the minus one: the second
        // word gives kButtons[1], MB_OKCANCEL.
        m.buttons = kButtons[w - 1];
        break;
      case ICON:
        if ((w = MatchWord(Kind::Icon, v, result)) == 0) return Code(B_MESSAGE, E_NOT_ACCEPTED);
        m.icon = kIcons[w - 1];
        break;
      case MODE:
        if ((w = MatchWord(Kind::Modality, v, result)) == 0) return Code(B_MESSAGE, E_NOT_ACCEPTED);
        if (w == 1) m.flags |= pm::MB_SYSTEMMODAL;
        break;
      case MOVEABLE:
        if ((w = MatchWord(Kind::YesNo, v, result)) == 0) return Code(B_MESSAGE, E_NOT_ACCEPTED);
        if (w == 1) m.flags |= pm::MB_MOVEABLE;
        break;
    }
  }
  static const char* const required[] = {"TEXT", "TITLE", "ASK", "ICON"};
  // Relies on the enum order: the slots up to ICON are mandatory, MODE and MOVEABLE after it are
  // optional. With TITLE and ICON alone, TEXT is the one reported.
  for (int s = TEXT; s <= ICON; ++s)
    if (!seen[s]) return Fail(result, Format(msg::kMissingNamedKeyword, required[s]), E_MISSING_KEYWORD);
  // An odd token count has already failed for want of a value, so all tokens are used up here. The
  // lambda owns a copy of the record and is mutable because it stores the answer in it.
  return Request::Accept(args.size(), [m](std::string& r) mutable {
    Host& h = TheHost();
    if (h.testMode) {
      r.clear();
      return 0;
    }
    Console* c = h.console();
    m.result = c ? c->ShowMessage(m) : pm::DefaultButton(m.buttons | m.icon | m.flags);
    r = ButtonWord(m.result);
    return 0;
  });
}

}  // namespace rexx
