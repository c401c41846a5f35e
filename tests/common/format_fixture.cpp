/*
 * Runs the format dispatch against the shared sample store, with byte images in memory in place of
 * files. FormatsFixtureState has to live around a test, since InstallSample, LoadImage and
 * SaveImage all change that one store. Loading and saving work on a snapshot that is then
 * committed, and CurrentValues and CurrentComment read back what the store holds. ByteWriter
 * builds images by chained calls, and the At functions pick numbers out of saved ones.
 */
#include "common/format_fixture.h"

#include <cstring>

#include "sample/stream.h"
#include "settings/settings.h"
#include "process/process.h"

namespace testing_support {

FormatsFixtureState::FormatsFixtureState() {
  sample::Clear(sample::Shared());
  settings::Global().Reset();
  settings::Global().status = 0;
  // Comes after the reset, so that what it applies is taken from the reset settings and not from
  // those of an earlier test.
  formats::ApplyUnknownChunkSetting();
}
FormatsFixtureState::~FormatsFixtureState() {
  sample::Clear(sample::Shared());
  settings::Global().Reset();
  formats::ApplyUnknownChunkSetting();
}

void InstallSample(const std::vector<std::int16_t>& values, std::int32_t rate,
                   std::int16_t channels, std::int32_t style, std::int16_t size,
                   std::int32_t byteOrder, const std::string& comment, std::int32_t modified) {
  sample::SampleFormat f;
  f.rate = rate;
  f.channels = channels;
  f.style = style;
  f.size = size;
  f.byteOrder = byteOrder;
  std::int16_t* data = nullptr;
  // With no values the data pointer stays null and the count is 0, which CurrentValues reads back
  // as an empty vector.
  if (!values.empty()) {
    data = process::AllocateValues(values.size());
    std::memcpy(data, values.data(), values.size() * 2);
  }
  char* text = comment.empty() ? nullptr : sample::CopyComment(comment.data(),
                                                               std::int32_t(comment.size()));
  sample::Shared().Replace(f, std::int32_t(values.size()), text, std::int32_t(comment.size()),
                           data);
  // Replace is given no modified flag, so the flag is written in a second step, after the new
  // buffer is in place.
  sample::Shared().Update([modified](sample::SampleStore& s) { s.current.modified = modified; });
}

std::vector<std::int16_t> CurrentValues() {
  // Pointer and count are read from one local buffer, so they belong together even if the store
  // changes in between.
  const sample::SampleBuffer b = sample::Shared().Current();
  if (!b.data) return {};
  return std::vector<std::int16_t>(b.data.get(), b.data.get() + b.count);
}

std::string CurrentComment() {
  const sample::SampleBuffer b = sample::Shared().Current();
  return b.comment ? std::string(b.comment, std::size_t(b.comment.size())) : std::string();
}

int LoadImage(const Bytes& image, std::int32_t type, std::uint32_t flags, std::int32_t rate,
              std::int16_t channels, std::int32_t byteOrder, const std::string& path) {
  // As the load worker does: an empty record, read into a private copy, put back.
  sample::Shared().Replace(sample::SampleFormat{}, 0, nullptr, nullptr);
  sample::SampleStore work = sample::Shared().Snapshot();
  sample::Stream in;
  in.OpenMemory(image.data(), image.size());
  int code = formats::LoadDispatch(work, in, type, path, flags, rate, channels, byteOrder);
  // Committed whatever the code is: after a failed load the store shows what the dispatch left in
  // the copy, not the sample from before the call.
  sample::Shared().Commit(std::move(work));
  return code;
}

Bytes SaveImage(std::int32_t type, int* code, int interactive, std::int32_t byteOrder) {
  sample::Stream out;
  out.OpenMemoryWrite();
  sample::SampleStore work = sample::Shared().Snapshot();
  int c = formats::SaveDispatch(work, out, type, "test", interactive, byteOrder);
  // The dispatch works on the copy, so any change it makes to the sample while saving reaches the
  // store only here, also when it fails.
  sample::Shared().Commit(std::move(work));
  if (code) *code = c;
  return out.Bytes();
}

// Appends exactly four characters without the terminator, so shorter ids need their padding, as in
// "fmt ".
ByteWriter& ByteWriter::Id(const char* four) {
  b.insert(b.end(), four, four + 4);
  return *this;
}
ByteWriter& ByteWriter::Be32(std::uint32_t v) {
  // Shifts by 24, 16, 8 and 0, so 0x12345678 becomes 12 34 56 78.
  for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
  return *this;
}
ByteWriter& ByteWriter::Be16(std::uint16_t v) {
  b.push_back(std::uint8_t(v >> 8));
  b.push_back(std::uint8_t(v));
  return *this;
}
ByteWriter& ByteWriter::Le32(std::uint32_t v) {
  // The lowest byte goes first: 8000 is 0x1F40 and becomes 40 1F 00 00.
  for (int s = 0; s < 32; s += 8) b.push_back(std::uint8_t(v >> s));
  return *this;
}
ByteWriter& ByteWriter::Le16(std::uint16_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
  return *this;
}
ByteWriter& ByteWriter::U8(std::uint8_t v) {
  b.push_back(v);
  return *this;
}
ByteWriter& ByteWriter::Raw(const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
  return *this;
}
ByteWriter& ByteWriter::Text(const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  return *this;
}

std::uint32_t Be32At(const Bytes& b, std::size_t at) {
  // Reading through at() throws std::out_of_range when the image is too short, so a truncated save
  // fails the test instead of reading past the end.
  return (std::uint32_t(b.at(at)) << 24) | (std::uint32_t(b.at(at + 1)) << 16) |
         (std::uint32_t(b.at(at + 2)) << 8) | b.at(at + 3);
}
std::uint32_t Le32At(const Bytes& b, std::size_t at) {
  return std::uint32_t(b.at(at)) | (std::uint32_t(b.at(at + 1)) << 8) |
         (std::uint32_t(b.at(at + 2)) << 16) | (std::uint32_t(b.at(at + 3)) << 24);
}
std::uint16_t Le16At(const Bytes& b, std::size_t at) {
  return std::uint16_t(b.at(at) | (b.at(at + 1) << 8));
}

}  // namespace testing_support
