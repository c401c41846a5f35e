/*
 * Works out where the chunk after an odd-sized one begins, and carries a comment into and out of a
 * LIST chunk body. On reading, ReadListComment takes the text out of a body that is a single ICMT
 * item and stores the whole body beside that text. ListBodyOf and InfoListOf look at the stored
 * body first and otherwise wrap the text through CommentList, whose layout is the one CommentItem
 * recognises. Lengths are little-endian, and an item's length leaves out its pad byte.
 */
#include "formats/riff.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/codec.h"
#include "formats/dispatch.h"

namespace formats::riff {
namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter.
std::uint32_t Le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
         std::uint32_t(u[3]) << 24;
}

bool KnownId(const char* id) {
  static const char* const ids[] = {"RIFF", "LIST", "fmt ", "data", "fact", "JUNK", "junk",
                                    "PAD ", "cue ", "smpl", "inst", "bext", "id3 ", "ID3 ",
                                    "plst", "wavl", "slnt", "acid", "iXML", "DISP", "FLLR",
                                    "idx1", "indx", "movi", "rec ", "hdrl", "strl"};
  for (const char* k : ids)
    if (std::memcmp(id, k, 4) == 0) return true;
  // Movie data chunks: two digits of stream number and the chunk kind.
  return id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9' &&
         (std::memcmp(id + 2, "wb", 2) == 0 || std::memcmp(id + 2, "dc", 2) == 0 ||
          std::memcmp(id + 2, "db", 2) == 0 || std::memcmp(id + 2, "pc", 2) == 0);
}

// A list body: a four-character type, then items that fill it exactly (pads included).
bool IsListBody(const char* p, std::size_t n) {
  if (n < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (static_cast<unsigned char>(p[i]) < 32 || static_cast<unsigned char>(p[i]) > 126)
      return false;
  std::size_t at = 4;
  while (at < n) {
    if (n - at < 8) return false;
    // Held in 64 bits so that a length near 0xFFFFFFFF cannot wrap in the sums below and pass for
    // an item that fits.
    const std::uint64_t len = Le32(p + at + 4);
    const std::uint64_t next = at + 8 + len + (len & 1);
    if (next > n) {
      if (at + 8 + len != n) return false;  // only the last item may go without its pad
      return true;
    }
    at = static_cast<std::size_t>(next);
  }
  // A body of just the four type characters also ends here, as a list without items.
  return true;
}

// The text of a body that is an INFO list of one ICMT item, as ListBodyOf writes it.
bool CommentItem(const std::string& body, std::string& text) {
  if (body.size() < 13 || body.compare(0, 8, "INFOICMT") != 0) return false;
  const std::uint64_t len = Le32(body.data() + 8);
  // For the text "hi", len is 3 with the NUL, 12 + 3 + 1 matches the 16 bytes of the body, and
  // body[14] is that NUL. A len of 0 is refused because len - 1 would wrap.
  if (len == 0 || 12 + len + (len & 1) != body.size() || body[11 + len] != 0) return false;
  text.assign(body, 12, static_cast<std::size_t>(len - 1));
  return text.find('\0') == std::string::npos;
}

}  // namespace

std::int64_t NextChunk(sample::Stream& in, std::int64_t body, std::uint32_t length) {
  const std::int64_t end = body + std::int64_t(length);
  if (!(length & 1) || end >= in.Size()) return end;
  const std::int64_t at = in.Tell();
  char id[4];
  in.Seek(end);
  // A zero pad makes these bytes start with 0, which no known id does, so the chunk counts as
  // padded; a read of fewer than four bytes counts the same.
  const bool unpadded = in.Read(id, 4) == 4 && KnownId(id);
  // The look ahead may have hit the end of the stream, so the flag is cleared and the caller's
  // position restored.
  in.ClearEof();
  in.Seek(at);
  return unpadded ? end : end + 1;
}

namespace {

// One INFO list with the text as its ICMT item (NUL-terminated, padded).
std::string CommentList(const char* text, std::size_t n) {
  const std::uint32_t item = static_cast<std::uint32_t>(n + 1);
  std::string body("INFOICMT", 8);
  for (int i = 0; i < 4; ++i) body += static_cast<char>(item >> (8 * i));
  body.append(text, n);
  body += '\0';
  if (item & 1) body += '\0';
  return body;
}

bool IsInfoList(const char* p, std::size_t n) {
  return IsListBody(p, n) && std::memcmp(p, "INFO", 4) == 0;
}

}  // namespace

std::string ListBodyOf(const sample::SampleBuffer& b) {
  if (const std::string* body = b.comment.ListBody()) return *body;
  if (!b.comment || b.comment.size() == 0) return {};
  const char* text = b.comment;
  const std::size_t n = static_cast<std::size_t>(b.comment.size());
  if (IsListBody(text, n)) return std::string(text, n);
  return CommentList(text, n);
}

std::string InfoListOf(const sample::Comment& c) {
  // Stricter than ListBodyOf: a stored list of another type is not returned, and the comment's
  // text is used instead.
  if (const std::string* body = c.ListBody())
    if (IsInfoList(body->data(), body->size())) return *body;
  if (!c || c.size() == 0) return {};
  const char* text = c;
  const std::size_t n = static_cast<std::size_t>(c.size());
  if (IsInfoList(text, n)) return std::string(text, n);
  return CommentList(text, n);
}

std::string CommentTextOf(const sample::Comment& c) {
  if (!c || c.size() == 0) return {};
  const std::string* body = c.ListBody();
  if (!body || !IsInfoList(body->data(), body->size()))
    return std::string(static_cast<const char*>(c), static_cast<std::size_t>(c.size()));
  // Two full passes, so an ICMT item wins over an INAM item even when it stands later in the list.
  // An empty item does not end the search.
  for (const char* want : {"ICMT", "INAM"}) {
    std::size_t at = 4;
    while (body->size() - at >= 8) {
      const std::uint64_t len = Le32(body->data() + at + 4);
      const std::size_t start = at + 8;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(len, body->size() - start));
      if (body->compare(at, 4, want) == 0) {
        std::string text = body->substr(start, n);
        text.resize(std::strlen(text.c_str()));  // the item's NUL and what follows it
        if (!text.empty()) return text;
      }
      // Stopping here keeps at within the body; past it, the unsigned subtraction in the loop
      // condition would wrap.
      if (len + (len & 1) > body->size() - start) break;
      at = start + static_cast<std::size_t>(len + (len & 1));
    }
  }
  return {};
}

int ReadListComment(sample::Stream& in, sample::SampleBuffer& b, std::uint32_t length) {
  // Read into a separate buffer, so a failed read or a list of another type leaves b's comment
  // untouched.
  sample::SampleBuffer read;
  if (int rc = ReadCommentBytes(in, read, length)) return rc;
  if (IsListBody(read.comment, length) && std::memcmp(read.comment, "INFO", 4) != 0)
    return FE_OK;  // no comment in it
  b.comment = std::move(read.comment);
  if (length < 4) return FE_OK;  // too short for a list: plain text of an older file
  std::string body(b.comment, length);
  std::string text;
  // Lists with several items, or with anything but one well-formed ICMT, show their whole body as
  // the text.
  if (!CommentItem(body, text)) text = body;
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return FE_MEMORY;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  b.comment = sample::Comment::WithListBody(copy, static_cast<std::int32_t>(text.size()),
                                             std::move(body));
  return FE_OK;
}

}  // namespace formats::riff
