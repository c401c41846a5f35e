#include "sample/sample.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "os/thread.h"
#include "settings/settings.h"
#include "process/process.h"

namespace sample {

const char* StyleName(std::int32_t style) {
  switch (style) {
    case STYLE_UNSIGNED: return "Unsigned";
    case STYLE_SIGNED: return "Signed";
    case STYLE_ULAW: return "U-Law";
    case STYLE_ALAW: return "A-Law";
    default: return "NONE";
  }
}

const char* SizeName(std::int32_t size) {
  switch (size) {
    case 8: return "BYTE";
    case 16: return "WORD";
    case 32: return "LONG";
    default: return "";
  }
}

SampleStore& Store() {
  static SampleStore store;
  return store;
}

void ReleaseBuffer(SampleBuffer& b) {
  if (b.data) {
    process::FreeValues(b.data, static_cast<std::size_t>(b.count));
    b.data = nullptr;
  }
  if (b.commentLength != 0 || b.comment) {
    std::free(b.comment);
    b.comment = nullptr;
    b.commentLength = 0;
  }
  b.format = SampleFormat{};
  b.count = 0;
  b.modified = 0;
}

int AllocateData(SampleBuffer& b) {
  if (b.data) return 1;
  if (b.count < 0) return 1;
  if (b.count == 0) return 0;
  b.data = process::AllocateValues(static_cast<std::size_t>(b.count));
  return b.data ? 0 : 1;
}

void Replace(SampleStore& s, const SampleFormat& f, std::int32_t count, char* comment,
             std::int32_t commentLength, std::int16_t* data) {
  os::CritSec guard;
  if (settings::Global().TestFlag(settings::SF_UNDO)) {
    ReleaseBuffer(s.undo);
    s.undo = s.current;  // the old data and comment now belong to the undo buffer
  } else {
    ReleaseBuffer(s.undo);
    ReleaseBuffer(s.current);
  }
  s.current.format = f;
  s.current.count = count;
  s.current.comment = comment;
  s.current.commentLength = comment ? commentLength : 0;
  s.current.data = data;
  s.current.modified = 1;
}

int Undo(SampleStore& s) {
  os::CritSec guard;
  if (!s.undo.data) return 1;
  std::swap(s.current, s.undo);
  return 0;
}

bool UndoAvailable(const SampleStore& s) {
  return settings::Global().TestFlag(settings::SF_UNDO) && s.undo.data != nullptr;
}

void Clear(SampleStore& s) {
  os::CritSec guard;
  ReleaseBuffer(s.current);
  ReleaseBuffer(s.undo);
  s.loadedType = 0;
  s.saveTypeOverride = 0;
}

std::string Name(const SampleStore& s) {
  os::CritSec guard;
  return std::string(s.name, strnlen(s.name, sizeof s.name));
}

void SetName(SampleStore& s, const std::string& path) {
  os::CritSec guard;
  std::size_t n = path.size() < sizeof s.name - 1 ? path.size() : sizeof s.name - 1;
  std::memcpy(s.name, path.data(), n);
  s.name[n] = '\0';
}

char* CopyComment(const char* text, std::int32_t length) {
  if (!text || length <= 0) return nullptr;
  char* c = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
  if (!c) return nullptr;
  std::memcpy(c, text, static_cast<std::size_t>(length));
  c[length] = '\0';
  return c;
}

}  // namespace sample
