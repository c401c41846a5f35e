/*
 * Checks how the sound track is taken out of AVI files. Chunk and List nest byte blocks into RIFF
 * structures, and Movie uses them to build a whole file from an AviSpec and two pieces of audio.
 * LoadImage reads the result, and the order of the values in the shared sample shows whether the
 * reader followed the file or its index. Further tests spoil a part of the structure or build a
 * more irregular movie by hand, and the last one makes sure that saving as AVI is refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/format_fixture.h"
#include "formats/filetypes.h"

using namespace testing_support;

namespace {

class Avi : public ::testing::Test {
 protected:
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
};

// The size field counts the body alone, and no pad byte is added; a caller with an odd body has to
// append one after the chunk where it is wanted.
Bytes Chunk(const char* id, const Bytes& body) {
  ByteWriter w;
  w.Id(id).Le32(std::uint32_t(body.size())).Raw(body);
  return w.b;
}
// The four-letter type belongs to the body, so the size of a list is 4 more than its items.
Bytes List(const char* type, const std::vector<Bytes>& items) {
  ByteWriter body;
  body.Id(type);
  for (const auto& i : items) body.Raw(i);
  return Chunk("LIST", body.b);
}

// The defaults describe a movie that loads: PCM, mono, 16-bit, audio in record lists and no index.
// A test changes just the field it is about. The indexFlag has no effect unless withIndex is set.
struct AviSpec {
  std::uint16_t tag = 1, channels = 1, bits = 16;
  bool withIndex = false, indexFlag = true, groupInRec = true;
  const char* audioType = "auds";
};

// A movie with a video stream 00 and an audio stream 01, three records, each holding one
// chunk: video, audio A, audio B. With an index, the index lists B before A.
Bytes Movie(const AviSpec& s, const Bytes& audioA, const Bytes& audioB) {
  Bytes avih(56, 0);
  // Byte 12 begins the little-endian flags of the main header, and 0x10 there says that the file
  // has an index.
  if (s.withIndex && s.indexFlag) avih[12] = 0x10;
  Bytes vidsHeader(56, 0), audsHeader(56, 0);
  // The first four bytes of a stream header give the kind of stream. The rest can stay zero.
  std::memcpy(vidsHeader.data(), "vids", 4);
  std::memcpy(audsHeader.data(), s.audioType, 4);
  ByteWriter wf;
  // Rate, bytes per second and block size are fixed for 16-bit mono and do not follow the spec's
  // channels or bits.
  wf.Le16(s.tag).Le16(s.channels).Le32(8000).Le32(16000).Le16(2).Le16(s.bits);
  // The order of the "strl" lists gives the stream numbers, so the audio list has to come second
  // to match the "01wb" chunks.
  Bytes hdrl = List("hdrl", {Chunk("avih", avih),
                             List("strl", {Chunk("strh", vidsHeader), Chunk("strf", Bytes(40, 0))}),
                             List("strl", {Chunk("strh", audsHeader), Chunk("strf", wf.b)})});
  std::vector<Bytes> movi;
  Bytes video = Chunk("00dc", {1, 2, 3, 4});
  Bytes a = Chunk("01wb", audioA), b = Chunk("01wb", audioB);
  if (s.groupInRec) {
    movi = {List("rec ", {video}), List("rec ", {a}), List("rec ", {b})};
  } else {
    movi = {video, a, b};
  }
  Bytes moviList = List("movi", movi);
  ByteWriter riff;
  riff.Id("AVI ").Raw(hdrl).Raw(moviList);
  if (s.withIndex) {
    // Offsets from the "movi" identifier: 4, then each rec list is 12 + chunk.
    std::uint32_t recA = 4 + std::uint32_t(12 + video.size());
    // With two 16-bit values in audio A, the video record starts at 4 and takes 24 bytes, so recA
    // is 28 and recB is 52. Adding 12 skips the record's list header to reach the chunk. This
    // arithmetic holds for groupInRec alone.
    std::uint32_t recB = recA + std::uint32_t(12 + a.size());
    ByteWriter idx;
    idx.Id("rec ").Le32(0).Le32(4).Le32(0);
    idx.Id("00dc").Le32(0).Le32(4 + 12).Le32(4);
    // B is entered before A, against their order in the file, so a test can tell which order the
    // reader used.
    idx.Id("01wb").Le32(0).Le32(recB + 12).Le32(std::uint32_t(audioB.size()));
    idx.Id("01wb").Le32(0).Le32(recA + 12).Le32(std::uint32_t(audioA.size()));
    riff.Raw(Chunk("idx1", idx.b));
  }
  return Chunk("RIFF", riff.b);
}

Bytes Words(std::initializer_list<std::int16_t> v) {
  ByteWriter w;
  for (auto x : v) w.Le16(std::uint16_t(x));
  return w.b;
}

TEST_F(Avi, AudioFromRecordListsInFileOrder) {
  AviSpec s;
  Bytes f = Movie(s, Words({1, 2}), Words({3, -4, 5}));
  ASSERT_EQ(LoadImage(f, 0), 0);
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_AVI);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2, 3, -4, 5}));
  EXPECT_EQ(CurrentComment(), "Extracted from .AVI file");
  EXPECT_EQ(sample::Shared().Current().format.rate, 8000);
  EXPECT_EQ(sample::Shared().Current().format.avgBytesPerSec, 16000);
  EXPECT_EQ(sample::Shared().Current().format.style, sample::STYLE_SIGNED);
}

TEST_F(Avi, IndexDecidesTheOrderWhenFlagged) {
  AviSpec s;
  s.withIndex = true;
  ASSERT_EQ(LoadImage(Movie(s, Words({1, 2}), Words({3, 4})), formats::FT_AVI), 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{3, 4, 1, 2}));
  // The index is still in the file, but without the flag in the main header it must be ignored and
  // the file order counts.
  s.indexFlag = false;
  ASSERT_EQ(LoadImage(Movie(s, Words({1, 2}), Words({3, 4})), formats::FT_AVI), 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2, 3, 4}));
}

TEST_F(Avi, EightBitAudioIsUnsigned) {
  AviSpec s;
  s.bits = 8;
  ASSERT_EQ(LoadImage(Movie(s, {0x80, 0xFF}, {0x00}), 0), 0);
  // Unsigned bytes are centred on 0x80 and moved to the high byte: 0x80 gives 0, 0xFF gives 0x7F00
  // and 0x00 gives -32768.
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{0, 0x7F00, -32768}));
}

TEST_F(Avi, StructureFaults) {
  // Each lambda is called on the spot and returns a default spec with one field changed.
  struct Case { const char* what; AviSpec spec; int code; } cases[] = {
      {"not PCM", [] { AviSpec s; s.tag = 2; return s; }(), 1},
      {"no bits", [] { AviSpec s; s.bits = 0; return s; }(), 1},
      {"unknown stream", [] { AviSpec s; s.audioType = "txts"; return s; }(), 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadImage(Movie(c.spec, Words({1}), Words({2})), formats::FT_AVI), c.code) << c.what;

  // A chunk announcing more than the file holds counts only what is there.
  Bytes f = Movie(AviSpec{}, Words({1, 2}), Words({3}));
  // The file ends with audio B, so the cut leaves one byte of its single 16-bit value. Half a
  // value is not delivered; the two from audio A stay, and code 1 reports the early end.
  f.resize(f.size() - 1);
  EXPECT_EQ(LoadImage(f, formats::FT_AVI), 1);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2}));
}

TEST_F(Avi, ChunksDirectlyInMoviAndEveryAudioChunkOfARecordList) {
  AviSpec s;
  s.groupInRec = false;
  ASSERT_EQ(LoadImage(Movie(s, Words({1, 2}), Words({3, -4, 5})), formats::FT_AVI), 0);
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{1, 2, 3, -4, 5}));

  // Records holding video before audio and several audio chunks; JUNK at the top, in the
  // header list and among the records; an odd 8-bit chunk with its pad byte; an INFO list.
  Bytes avih(56, 0), auds(56, 0), vids(56, 0);
  std::memcpy(auds.data(), "auds", 4);
  std::memcpy(vids.data(), "vids", 4);
  ByteWriter wf;
  wf.Le16(1).Le16(1).Le32(8000).Le32(8000).Le16(1).Le16(8);
  Bytes video = Chunk("00dc", {9, 9, 9});
  // The pad byte goes in after the chunk is built, so the size field still says 3 and the zero
  // must not be read as data.
  video.push_back(0);
  Bytes odd = Chunk("01wb", {0x81, 0x82, 0x83});
  odd.push_back(0);
  Bytes hdrl = List("hdrl", {Chunk("avih", avih), Chunk("JUNK", Bytes(6, 0)),
                             List("strl", {Chunk("strh", vids), Chunk("strf", Bytes(40, 0))}),
                             List("strl", {Chunk("strh", auds), Chunk("strf", wf.b),
                                           Chunk("strn", {'a', 0})})});
  Bytes movi = List("movi", {List("rec ", {video, odd, Chunk("01wb", {0x84})}),
                             Chunk("JUNK", Bytes(4, 0)), List("rec ", {Chunk("01wb", {0x85, 0x86})})});
  ByteWriter riff;
  riff.Id("AVI ").Raw(hdrl).Raw(List("INFO", {Chunk("ISFT", {'x', 0})}))
      .Raw(Chunk("JUNK", Bytes(8, 0))).Raw(movi);
  ASSERT_EQ(LoadImage(Chunk("RIFF", riff.b), 0), 0);
  EXPECT_EQ(sample::Shared().LoadedType(), formats::FT_AVI);
  // The audio bytes run from 0x81 to 0x86 in file order, each giving its distance from 0x80 in the
  // high byte. A chunk that is skipped, repeated or read with its padding would break the
  // sequence.
  EXPECT_EQ(CurrentValues(), (std::vector<std::int16_t>{0x100, 0x200, 0x300, 0x400, 0x500, 0x600}));
}

TEST_F(Avi, NestingTooDeepIsRefused) {
  Bytes inner = Chunk("LIST", ByteWriter().Id("movi").b);
  for (int i = 0; i < 5000; ++i) inner = Chunk("LIST", inner);
  ByteWriter riff;
  riff.Id("AVI ").Raw(inner);
  EXPECT_EQ(LoadImage(Chunk("RIFF", riff.b), formats::FT_AVI), 1);
}

TEST_F(Avi, CannotBeSaved) {
  InstallSample({1, 2}, 8000, 1, sample::STYLE_SIGNED, 16);
  // The start value -5 is no expected result, so the 6 must come from the refused save itself.
  int code = -5;
  EXPECT_TRUE(SaveImage(formats::FT_AVI, &code).empty());
  EXPECT_EQ(code, 6);
}

}  // namespace
