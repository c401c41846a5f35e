// The command language's building blocks: tokens, table lookups, numbers and times.
#include <gtest/gtest.h>

#include <climits>

#include "rexx/language.h"

using namespace rexx;

// Runs of separators yield no empty tokens, and text made up of blanks yields no tokens.
TEST(Tokenize, SplitsOnBlanksTabsNewlinesAndStopsAt64) {
  EXPECT_EQ(Tokenize("  a\tb\nc  "), (Tokens{"a", "b", "c"}));
  EXPECT_TRUE(Tokenize(" \t\n ").empty());
  EXPECT_EQ(Tokenize("a\rb"), (Tokens{"a\rb"}));  // carriage return is no separator
  // Of seventy words the first 64 are kept and w65 to w70 are dropped without an error.
  std::string many;
  for (int i = 1; i <= 70; ++i) many += "w" + std::to_string(i) + " ";
  Tokens t = Tokenize(many);
  ASSERT_EQ(t.size(), 64u);
  EXPECT_EQ(t.back(), "w64");
}

TEST(Lookup, CaseInsensitiveWholeWordInTableOrder) {
  // The lookups take pointers so that an absent argument can be told from an unknown word: a null
  // group gives G_MISSING, not G_NONE, and a null keyword gives 109, not K_NONE. Part of a word is
  // no match, as "Audi" and "file" show.
  std::string a = "audio", b = "Audi", c = "info", d = "FileName", e = "l", f = "file";
  EXPECT_EQ(LookupGroup(&a), G_AUDIO);
  EXPECT_EQ(LookupGroup(&b), G_NONE);
  EXPECT_EQ(LookupGroup(&c), G_INFO);
  EXPECT_EQ(LookupGroup(nullptr), G_MISSING);
  EXPECT_EQ(LookupKeyword(&d), K_FILENAME);
  EXPECT_EQ(LookupKeyword(&e), K_L);
  EXPECT_EQ(LookupKeyword(&f), K_NONE);
  EXPECT_EQ(LookupKeyword(nullptr), 109);
  EXPECT_STREQ(KeywordName(K_VERSION), "VERSION");
  EXPECT_STREQ(KeywordName(K_OPENPATH), "OPENPATH");
}

TEST(Numbers, ReadLikeTheCLibrary) {
  // Reading stops at the first character that does not fit, so "+3.5e1x" is 3 as an integer and 35
  // as a real. Unlike strtod, ReadReal takes neither hexadecimal nor "inf", an exponent without
  // digits is dropped, and integers too large are held at LONG_MAX.
  struct Case { const char* text; long i; double r; } cases[] = {
      {"12abc", 12, 12.0}, {"  -7", -7, -7.0}, {"+3.5e1x", 3, 35.0}, {"abc", 0, 0.0},
      {"", 0, 0.0}, {".5", 0, 0.5}, {"0x10", 0, 0.0}, {"inf", 0, 0.0}, {"1e", 1, 1.0},
      {"99999999999999999999999", LONG_MAX, 1e23},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadInt(c.text), c.i) << c.text;
    EXPECT_DOUBLE_EQ(ReadReal(c.text), c.r) << c.text;
  }
}

TEST(Numbers, KindsAcceptTheirRangeAndZeroIsNeverAValue) {
  std::string r;
  // A result of 0 stands for a refused value and -1 for a missing one. A real "0" also comes back
  // as 0, so a caller cannot tell it from a refusal by the number alone.
  std::string t100 = "100", t101 = "101", t0 = "0", tx = "12abc", big = "65536";
  EXPECT_EQ(MatchInt(NumKind::Percent, &t100, r), 100);
  EXPECT_EQ(MatchInt(NumKind::Percent, &t101, r), 0);
  EXPECT_EQ(r, "Error:  Expected value between 0 and 100 and found 101");
  EXPECT_EQ(MatchInt(NumKind::Percent, &t0, r), 0);
  EXPECT_EQ(MatchInt(NumKind::Number, &tx, r), 12);
  EXPECT_EQ(MatchInt(NumKind::Number, &big, r), 0);
  EXPECT_EQ(MatchInt(NumKind::Number, nullptr, r), -1);
  std::string h = "0.5", two = "2.0", over = "1.01";
  EXPECT_DOUBLE_EQ(MatchReal(NumKind::Fraction, &h, r), 0.5);
  EXPECT_DOUBLE_EQ(MatchReal(NumKind::Fraction, &over, r), 0.0);
  EXPECT_EQ(r, "Error:  Expected value between 0.0 and 1.0 and found 1.01");
  EXPECT_DOUBLE_EQ(MatchReal(NumKind::DoubleFraction, &two, r), 2.0);
  EXPECT_DOUBLE_EQ(MatchReal(NumKind::Fraction, nullptr, r), -1.0);
}

TEST(Time, TextToFramesAndBack) {
  // The last two fields count as minutes and seconds: 2 * 60 + 3.5 is 123.5 seconds, or 123500
  // frames at rate 1000. An empty seconds field counts as zero, so "1:" at rate 100 is 6000, and a
  // minus sign applies to the whole time.
  struct Case { const char* text; long rate; long frames; } cases[] = {
      {"1:02:03.5", 1000, 123500},  // hours are not supported: 2 min 3.5 s
      {"2.5", 8000, 20000},
      {"0:01.0", 22050, 22050},
      {"1:", 100, 6000},
      {"abc", 8000, 0},
      {"-1:00", 100, -6000},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeToFrames(c.text, c.rate), c.frames) << c.text;
  std::string zero = "0:00.0", neg = "-1", one = "0:01";
  std::string r = "keep";
  EXPECT_EQ(MatchTime(&zero, 8000, r), 0);  // zero is in range but never a value
  EXPECT_EQ(MatchTime(&one, 8000, r), 8000);
  EXPECT_EQ(MatchTime(&neg, 8000, r), 0);
  EXPECT_EQ(r, "Error:  Expected time in the format mm:ss.hhhh and found -1");
  EXPECT_EQ(FramesToTime(66150, 22050), "0:03.0000");
  // These 724000 frames last 90.5 seconds, which is split into one minute and 30.5000.
  EXPECT_EQ(FramesToTime(90 * 8000 + 4000, 8000), "1:30.5000");
  // A rate of zero gives empty text, so no division by zero takes place.
  EXPECT_EQ(FramesToTime(100, 0), "");
}

TEST(Words, KindsAndExpectationTexts) {
  // A match returns the word's position counted from 1, so NO is 2, which leaves 0 for an unknown
  // word and -1 for a missing one. Letter case is ignored.
  std::string r, sw = "sw", no = "No", x = "X";
  EXPECT_EQ(MatchWord(Kind::FileType, &sw, r), 14);
  EXPECT_EQ(MatchWord(Kind::YesNo, &no, r), 2);
  EXPECT_EQ(MatchWord(Kind::YesNo, nullptr, r), -1);
  EXPECT_EQ(MatchWord(Kind::SpeedStep, &x, r), 0);
  EXPECT_EQ(r, "Error:  Expected X2 or X1/2 and found X");
  EXPECT_EQ(MatchWord(Kind::ToolPage, &x, r), 0);
  EXPECT_EQ(r, "Error:  Expected a toolpage name and found X");
}

TEST(Format, CutsResultsToTheResultBuffer) {
  std::string longWord(400, 'a');
  std::string s = Format(msg::kUnknownGroup, longWord);
  // The limit covers the whole message: 30 characters of fixed text leave room for 229 of the 400
  // letters.
  EXPECT_EQ(s.size(), 259u);
  EXPECT_EQ(s.rfind("Error:  Unknown command group aaa", 0), 0u);
}
