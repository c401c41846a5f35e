// Clipboard images from other programs: every size is checked against the image, and only a
// sound this program can hold is taken in.
#include <gtest/gtest.h>

#include "common/format_fixture.h"
#include "editor/clipboard.h"
#include "process/process.h"
#include "settings/settings.h"

namespace editor {
namespace {

using testing_support::ByteWriter;
using Bytes = std::vector<std::uint8_t>;

// A one-channel 16-bit image with two values, its chunks in the order given.
ByteWriter Fmt(std::uint16_t channels = 1, std::uint32_t rate = 8000, std::uint16_t bits = 16) {
  // The body is 2+2+4+4+2+2 = 16 bytes, as its size field says. The 16000 and the 0 stay fixed
  // whatever the arguments, so cases differ only in channels, rate and bits.
  return ByteWriter().Id("fmt ").Le32(16).Le16(1).Le16(channels).Le32(rate).Le32(16000).Le16(0).Le16(bits);
}
Bytes Riff(const Bytes& body, std::uint32_t length = 0) {
  // The RIFF length counts the "WAVE" id too, hence the 4. A length of 0 means "work it out", so a
  // literal 0 cannot be asked for.
  return ByteWriter().Id("RIFF").Le32(length ? length : std::uint32_t(body.size() + 4)).Id("WAVE").Raw(body).b;
}
// The second value, 0xFFFF, must come back as -1, which shows that values are read as signed.
const Bytes kData = ByteWriter().Id("data").Le32(4).Le16(5).Le16(0xFFFF).b;

TEST(ClipboardImage, HostileImagesAreRefusedAndGoodOnesTaken) {
  // 12 bytes of header, 24 of fmt and 12 of data make 48 bytes. The cuts below therefore end in
  // the RIFF length field, four bytes into the fmt body, and one byte short of the data.
  const Bytes good = Riff(ByteWriter().Raw(Fmt().b).Raw(kData).b);
  struct Case {
    const char* what;
    Bytes image;
    int answer;
  };
  // The sizes near 4 GiB are chosen to wrap: the data body starts at offset 44, and 44 +
  // 0xFFFFFFFE in 32 bits is 42, which looks as if it were inside the image. An overlong RIFF
  // length alone is accepted, since the chunks themselves still fit.
  const Case cases[] = {
      {"a good image", good, CLIP_SOUND},
      {"with a comment first", Riff(ByteWriter().Id("LIST").Le32(3).Text("abc").Raw(Fmt().b).Raw(kData).b), CLIP_SOUND},
      {"empty", {}, CLIP_NONE},
      {"cut inside the RIFF header", Bytes(good.begin(), good.begin() + 6), CLIP_NONE},
      {"cut inside fmt", Bytes(good.begin(), good.begin() + 24), CLIP_NONE},
      {"cut inside the data", Bytes(good.begin(), good.end() - 1), CLIP_NONE},
      {"data size near 4 GiB", Riff(ByteWriter().Raw(Fmt().b).Id("data").Le32(0xFFFFFFFE).Le16(1).b), CLIP_NONE},
      {"LIST size near 4 GiB", Riff(ByteWriter().Id("LIST").Le32(0xFFFFFFF0).Text("ab").b), CLIP_NONE},
      {"RIFF length far past the image", Riff(ByteWriter().Raw(Fmt().b).Raw(kData).b, 0xFFFFFFF0), CLIP_SOUND},
      {"data before fmt", Riff(ByteWriter().Raw(kData).Raw(Fmt().b).b), CLIP_NONE},
      // Found by fuzzing: a second fmt after the data described it as 2056-bit values.
      {"fmt after data", Riff(ByteWriter().Raw(Fmt().b).Raw(kData).Raw(Fmt(1, 134786116, 2056).b).b), CLIP_NONE},
      {"a second fmt", Riff(ByteWriter().Raw(Fmt().b).Raw(Fmt(2).b).Raw(kData).b), CLIP_NONE},
      {"a list of cue labels is no comment",
       Riff(ByteWriter().Id("LIST").Le32(4).Id("adtl").Raw(Fmt().b).Raw(kData).b), CLIP_SOUND},
      {"unknown chunk", Riff(ByteWriter().Raw(Fmt().b).Id("fact").Le32(4).Le32(2).Raw(kData).b), CLIP_NONE},
      {"not RIFF", ByteWriter().Id("RIFX").Le32(40).Id("WAVE").Raw(Fmt().b).Raw(kData).b, CLIP_NONE},
      {"no channels", Riff(ByteWriter().Raw(Fmt(0).b).Raw(kData).b), CLIP_NONE},
      {"five channels", Riff(ByteWriter().Raw(Fmt(5).b).Raw(kData).b), CLIP_NONE},
      {"65535 channels", Riff(ByteWriter().Raw(Fmt(0xFFFF).b).Raw(kData).b), CLIP_NONE},
      {"rate 0", Riff(ByteWriter().Raw(Fmt(1, 0).b).Raw(kData).b), CLIP_NONE},
      {"a rate that is negative as a signed value", Riff(ByteWriter().Raw(Fmt(1, 0x80000000u).b).Raw(kData).b), CLIP_NONE},
      {"4 bits", Riff(ByteWriter().Raw(Fmt(1, 8000, 4).b).Raw(kData).b), CLIP_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new buffer for each case, so nothing from an accepted image can hide what a refused one
    // leaves behind.
    sample::SampleBuffer b;
    EXPECT_EQ(ReadClipboardImage(c.image.data(), c.image.size(), b), c.answer);
    if (c.answer == CLIP_SOUND) {
      // Fatal on purpose, because the lines below index the data; a wrong count ends the test
      // here.
      ASSERT_EQ(b.count, 2);
      EXPECT_EQ(b.data[0], 5);
      EXPECT_EQ(b.data[1], -1);
      EXPECT_EQ(b.format.channels, 1);
      EXPECT_EQ(b.format.rate, 8000);
    } else {
      // A refusal must leave the buffer empty, not half filled from the chunks read before the
      // fault.
      EXPECT_FALSE(b.HasData());
      EXPECT_EQ(b.count, 0);
    }
  }
}

TEST(ClipboardImage, ValuesWithoutMemoryAreToldApart) {
  settings::Global().Reset();
  // Taken after the reset and before the read, as the base for the comparison at the end.
  const std::int64_t before = process::Memory().OutstandingBytes();
  // The image is well formed and its data size matches, so only the memory limit can make the read
  // fail.
  Bytes image = Riff(ByteWriter().Raw(Fmt().b).Id("data").Le32(20000).Raw(Bytes(20000, 1)).b);
  settings::Global().maxMemory = 2;  // 8 KiB: not the 20 000 bytes
  sample::SampleBuffer b;
  EXPECT_EQ(ReadClipboardImage(image.data(), image.size(), b), CLIP_NO_MEMORY);
  EXPECT_FALSE(b.HasData());
  EXPECT_EQ(b.count, 0);
  settings::Global().Reset();
  // The buffer is still in scope here, so a block it had kept would show up in the total.
  EXPECT_EQ(process::Memory().OutstandingBytes(), before);
}

}  // namespace
}  // namespace editor
