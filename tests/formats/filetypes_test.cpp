// The file-type table's rows agree with each other and with the codecs they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "common/format_fixture.h"
#include "formats/dispatch.h"
#include "formats/filetypes.h"

using namespace testing_support;
using formats::FileTypeInfo;
using formats::FileTypeInfoOf;

namespace {

// Makes extensions comparable whatever their case. The cast to unsigned char matters because
// toupper is undefined for negative values, which a plain char may hold.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Collects the whole table in type order, from type 0 upwards, so the tests below cover a new row
// as soon as the count includes it.
std::vector<const FileTypeInfo*> Rows() {
  std::vector<const FileTypeInfo*> v;
  for (std::int32_t t = 0; t < formats::kFileTypeCount; ++t) v.push_back(FileTypeInfoOf(t));
  return v;
}

// The order lists the rows of a rank column: rank i + 1 at place i, no row left out.
void ExpectRanked(const std::vector<std::int32_t>& order, int FileTypeInfo::*rank,
                  const char* what) {
  // Rank 0 means that the row is not part of this order. Equal sizes together with rank i + 1 at
  // place i rule out gaps and repeats: a type listed twice would need two ranks at once.
  std::size_t ranked = 0;
  for (const FileTypeInfo* row : Rows())
    if (row->*rank != 0) ++ranked;
  ASSERT_EQ(order.size(), ranked) << what;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Stops before the next line reads through a null pointer, should an order name a type the
    // table lacks.
    ASSERT_NE(FileTypeInfoOf(order[i]), nullptr) << what;
    EXPECT_EQ(FileTypeInfoOf(order[i])->*rank, static_cast<int>(i) + 1) << what << " " << i;
  }
}

// Lookup goes by number, so a row put in the wrong place would describe another type. The numbers
// just outside both ends must give null.
TEST(FileTypeTable, RowsAreIndexedByTheirType) {
  for (std::int32_t t = 0; t < formats::kFileTypeCount; ++t) {
    ASSERT_NE(FileTypeInfoOf(t), nullptr) << t;
    EXPECT_EQ(FileTypeInfoOf(t)->type, t);
  }
  EXPECT_EQ(FileTypeInfoOf(-1), nullptr);
  EXPECT_EQ(FileTypeInfoOf(formats::kFileTypeCount), nullptr);
}

TEST(FileTypeTable, ExtensionMaskAndNameAgree) {
  std::set<std::string> extensions;
  for (const FileTypeInfo* row : Rows()) {
    const std::string ext = row->extension, mask = row->mask, name = row->name;
    // The automatic type matches every file, so it has no extension of its own and is left out of
    // the lookups below.
    if (row->type == formats::FT_AUTO) {
      EXPECT_EQ(ext, "");
      EXPECT_EQ(mask, "*.*");
    } else {
      ASSERT_GE(ext.size(), 2u) << row->type;
      EXPECT_EQ(ext[0], '.') << row->type;
      EXPECT_EQ(mask, "*" + ext) << row->type;
      // Compared in upper case, because the lookup ignores case and two rows differing only in
      // that would claim the same files.
      EXPECT_TRUE(extensions.insert(Upper(ext)).second) << "extension used twice: " << ext;
      // Every row is found by its own extension, in either case.
      EXPECT_EQ(formats::TypeFromExtension("x" + ext), row->type) << ext;
      std::string lower = ext;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The directory in front checks that only the end of the path is looked at.
      EXPECT_EQ(formats::TypeFromExtension("/d/y" + lower), row->type) << lower;
    }
    // The label shown to the user repeats the mask, as in FLAC (*.FLAC), where the tail is
    // (*.FLAC). The size check also keeps the subtraction on the last line from wrapping below
    // zero.
    const std::string tail = "(" + mask + ")";
    ASSERT_GT(name.size(), tail.size()) << name;
    EXPECT_EQ(name.substr(name.size() - tail.size()), tail) << name;
  }
}

TEST(FileTypeTable, OrdersArePermutationsOfTheirRows) {
  ExpectRanked(formats::DialogOrder(), &FileTypeInfo::dialogRank, "dialog");
  // The dialog lists every row of the table. The detection and script orders may leave rows out,
  // so they are only compared with their own ranks.
  EXPECT_EQ(formats::DialogOrder().size(), static_cast<std::size_t>(formats::kFileTypeCount));
  ExpectRanked(formats::DetectOrder(), &FileTypeInfo::detectRank, "detection");
  ExpectRanked(formats::ScriptTypes(), &FileTypeInfo::scriptRank, "script");
}

TEST(FileTypeTable, CodecsMatchWhatTheRowsClaim) {
  for (const FileTypeInfo* row : Rows()) {
    const std::int32_t t = row->type;
    // Readable has to mean that a codec can be made: a row with the flag but no factory, or the
    // other way round, would break the load.
    EXPECT_EQ(row->readable, row->makeCodec != nullptr) << t;
    EXPECT_EQ(row->readable, formats::MakeCodec(t) != nullptr) << t;
    // Every type that can be saved can be loaded again; the reverse does not hold, as some types
    // are only read.
    if (row->writable) {
      EXPECT_TRUE(row->readable) << t;
    }
    EXPECT_EQ(formats::IsWritableType(t), row->writable) << t;
    if (row->detectRank != 0) {
      EXPECT_TRUE(row->readable) << t;
      // A detected type has a real header check: an empty file never passes it.
      std::unique_ptr<formats::Codec> codec = formats::MakeCodec(t);
      // Detection tries one check after another, so a check that passed on no data at all would
      // claim files belonging to types further down the order.
      sample::Stream empty;
      empty.OpenMemory(nullptr, 0);
      formats::LoadContext ctx;
      EXPECT_FALSE(codec->Check(empty, ctx)) << t;
    }
    if (formats::IsHeaderless(t)) {
      // The rate prompt asks for the data size the type holds.
      EXPECT_TRUE(row->forcing.size == sample::SIZE_BYTE || row->forcing.size == sample::SIZE_WORD)
          << t;
      // With no header in the file, the row's forcing is what tells the reader how to take the
      // data, so its style must be set.
      EXPECT_NE(row->forcing.style, 0) << t;
    }
  }
  EXPECT_FALSE(formats::IsHeaderless(formats::FT_AUTO));
  EXPECT_FALSE(formats::IsHeaderless(formats::FT_CMD));
  EXPECT_FALSE(formats::IsHeaderless(formats::kFileTypeCount));
}

// Scripts name a format by its extension without the dot, so the words, ranks and short names in
// the table have to agree with the extensions.
TEST(FileTypeTable, ScriptWordsAndShortNamesAreTheExtensions) {
  std::set<std::string> words;
  for (const FileTypeInfo* row : Rows()) {
    // The automatic row has an empty extension, where stepping past the dot would run beyond the
    // end of the string.
    const std::string bare = row->extension[0] ? row->extension + 1 : "";
    EXPECT_EQ(row->scriptWord != nullptr, row->scriptRank != 0) << row->type;
    if (row->scriptWord) {
      EXPECT_EQ(row->scriptWord, bare) << row->type;
      // Uniqueness is tested in upper case, so two words that differ only in case count as the
      // same.
      EXPECT_TRUE(words.insert(Upper(row->scriptWord)).second) << row->scriptWord;
    }
    // What query('INFO', 'FORMAT') answers is a word FILE accepts.
    EXPECT_EQ(row->origin != nullptr, row->shortName != nullptr) << row->type;
    // A script may pass the answer of a query straight back as a format, so each short name needs
    // an equal script word and a type that can be read.
    if (row->shortName) {
      ASSERT_NE(row->scriptWord, nullptr) << row->type;
      EXPECT_STREQ(row->shortName, row->scriptWord);
      EXPECT_TRUE(row->readable) << row->type;
    }
    // Rows without these texts answer Unknown, and so do numbers outside the table.
    EXPECT_STREQ(formats::TypeOrigin(row->type), row->origin ? row->origin : "Unknown");
    EXPECT_STREQ(formats::TypeShortName(row->type), row->shortName ? row->shortName : "Unknown");
  }
  EXPECT_STREQ(formats::TypeOrigin(-1), "Unknown");
  EXPECT_STREQ(formats::TypeShortName(formats::kFileTypeCount), "Unknown");
}

class FileTypeRoundTrip : public ::testing::Test {
 protected:
  FormatsFixtureState state;
  ScriptedWindowSystem ws;
};

// Every writable type's forcing describes what its writer writes and its reader reads back.
TEST_F(FileTypeRoundTrip, ForcedDescriptionSurvivesSaveAndLoad) {
  // Both signs, values near full scale and very small ones. The types differ in how much of a
  // value they keep, so only the descriptions are compared afterwards.
  const std::vector<std::int16_t> values = {0, 1200, -1200, 30000, -30000, 5, -5, 0};
  for (const FileTypeInfo* row : Rows()) {
    if (!row->writable) continue;
    const std::int32_t t = row->type;
    // 11025 Hz is also one of the few rates the HCOM writer takes.
    const std::int32_t rate = t == formats::FT_OPUS ? 16000 : 11025;  // Opus has its rates
    InstallSample(values, rate, 1, sample::STYLE_SIGNED, sample::SIZE_WORD);
    int set = -1;
    // Starting from -1 shows that the update really ran the function. The forced description is
    // copied right after it, before the save can touch the sample.
    sample::Shared().Update([&](sample::SampleStore& s) { set = formats::SetTargetType(s, t); });
    ASSERT_EQ(set, 0) << t;
    const sample::SampleFormat forced = sample::Shared().Current().format;
    int code = -99;
    Bytes image = SaveImage(t, &code);
    ASSERT_EQ(code, formats::FE_OK) << t;
    // Rate, channels and byte order are handed over for the headerless types, whose files cannot
    // tell them.
    ASSERT_EQ(LoadImage(image, t, 0, rate, 1, forced.byteOrder), formats::FE_OK) << t;
    const sample::SampleFormat loaded = sample::Shared().Current().format;
    EXPECT_EQ(sample::Shared().LoadedType(), t);
    EXPECT_EQ(loaded.style, forced.style) << t;
    EXPECT_EQ(loaded.size, forced.size) << t;
    // A type that keeps the byte order has no fixed value in its row to compare with.
    if (row->forcing.byteOrder != formats::kKeepByteOrder) {
      EXPECT_EQ(loaded.byteOrder, row->forcing.byteOrder) << t;
    }
  }
}

}  // namespace
