/*
 * Checks the reader of the panel help text and the search for help files on disk. The first group
 * hands literal texts to Parse and looks through Ids and Find at the panels it left, so no file is
 * touched. The second loads the two help files of the source tree and holds them to the panels the
 * programs ask for. The last steers FindHelpFile with environment variables and temporary folders;
 * those variables belong to the whole process, so every test there must put back what it changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "common/scripted_ws.h"
#include "shell/helpfile.h"

using shell::HelpBlock;
using shell::HelpFile;

namespace {

const char* kSample =
    "VARNEK HELP 1\n"
    "this line comes before any panel and is ignored\n"
    ":panel 100 First panel\n"
    "One line\n"
    "and its continuation.\n"
    "\n"
    "- an item\n"
    "- another item\n"
    "  that goes on\n"
    ":link 200 See the second\n"
    ":panel 200   Second  \n"
    "Body of two.\n";

TEST(HelpFileParse, PanelsParagraphsItemsAndLinks) {
  HelpFile h;
  std::string err;
  ASSERT_TRUE(h.Parse(kSample, &err)) << err;
  EXPECT_EQ(h.Ids(), (std::vector<int>{100, 200}));
  const auto* p = h.Find(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->title, "First panel");
  // Seven body lines make four blocks: the first two join with one space, the blank line adds
  // nothing, the indented line joins the item above it without its indent, and the link stands
  // alone.
  ASSERT_EQ(p->blocks.size(), 4u);
  EXPECT_EQ(p->blocks[0].kind, HelpBlock::Paragraph);
  EXPECT_EQ(p->blocks[0].text, "One line and its continuation.");
  EXPECT_EQ(p->blocks[1].kind, HelpBlock::Item);
  EXPECT_EQ(p->blocks[1].text, "an item");
  EXPECT_EQ(p->blocks[2].text, "another item that goes on");
  EXPECT_EQ(p->blocks[3].kind, HelpBlock::Link);
  EXPECT_EQ(p->blocks[3].target, 200);
  EXPECT_EQ(p->blocks[3].text, "See the second");
  ASSERT_NE(h.Find(200), nullptr);
  EXPECT_EQ(h.Find(200)->title, "Second");
  EXPECT_EQ(h.Find(300), nullptr);
}

TEST(HelpFileParse, CrLfAndByteOrderMarkAreAccepted) {
  HelpFile h;
  ASSERT_TRUE(h.Parse("\xEF\xBB\xBFVARNEK HELP 1\r\n:panel 5 T\r\nText\r\n"));
  ASSERT_NE(h.Find(5), nullptr);
  EXPECT_EQ(h.Find(5)->title, "T");
  EXPECT_EQ(h.Find(5)->blocks.at(0).text, "Text");
}

TEST(HelpFileParse, RejectsWhatIsNotAHelpFile) {
  // The signature line has to match to the byte: another version number, lower case, or a blank
  // before or after it each fail the parse.
  for (const char* text : {"", "VARNEK HELP 2\n:panel 1 x\n", "varnek help 1\n", " VARNEK HELP 1\n",
                           "VARNEK HELP 1 \n", "RIFF\0\0\0\0WAVE"}) {
    HelpFile h;
    // Fills the object first; without an old panel the Empty check below would pass even if a
    // failed Parse left the contents alone.
    h.Parse("VARNEK HELP 1\n:panel 9 old\n");
    std::string err;
    EXPECT_FALSE(h.Parse(text, &err)) << text;
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(h.Empty()) << "a failed parse must not keep the old panels";
  }
}

// Each broken directive loses only itself (and for a panel line, the body under it).
TEST(HelpFileParse, HostileDirectivesAreDropped) {
  struct Case {
    const char* body;
    std::vector<int> ids;
    std::size_t blocksOf1;
  } cases[] = {
      {":panel 0 zero\nlost\n", {1}, 1},
      {":panel -5 neg\nlost\n", {1}, 1},
      {":panel 1234567890 big\nlost\n", {1}, 1},
      {":panel 12a x\nlost\n", {1}, 1},
      {":panel\nlost\n", {1}, 1},
      {":panel 1 again\nlost\n", {1}, 1},       // a repeated id keeps the first panel
      {":link abc text\n", {1}, 1},
      {":link\n", {1}, 1},
      {":panelx 7 not a directive\n", {1}, 1},  // just text: joins the paragraph
      {":panel 7 ok\nkept\n", {1, 7}, 1},
  };
  for (const auto& c : cases) {
    HelpFile h;
    // Each body follows a sound panel 1 that already holds the paragraph "first", so a directive
    // that is dropped wrongly has something to damage.
    std::string text = std::string("VARNEK HELP 1\n:panel 1 One\nfirst\n") + c.body;
    ASSERT_TRUE(h.Parse(text)) << c.body;
    EXPECT_EQ(h.Ids(), c.ids) << c.body;
    ASSERT_NE(h.Find(1), nullptr);
    EXPECT_EQ(h.Find(1)->title, "One") << c.body;
    EXPECT_EQ(h.Find(1)->blocks.size(), c.blocksOf1) << c.body;
    // The block count alone can't catch a leak: if only the bad panel line were skipped, "lost"
    // would join "first" and panel 1 would still have one block.
    for (const auto& b : h.Find(1)->blocks) EXPECT_EQ(b.text.find("lost"), std::string::npos);
  }
}

// The viewer gives every paragraph, item and link a block of its own, whichever way the
// file runs them together.
TEST(HelpFileParse, LinksAreBlocksOfTheirOwn) {
  const struct {
    const char* body;
    const char* blocks;
  } cases[] = {
      {"a\n:link 2 x\nb\n", "P:a L2:x P:b"},
      {"a\nb\n\nc\n", "P:a b P:c"},
      {"- i\n:link 2\nc\n- j\n", "I:i L2:Panel 2 P:c I:j"},
      {"a\n:link abc x\nb\n", "P:a P:b"},  // a broken link still ends the paragraph
      {"  :link 2 x\n", "P::link 2 x"},
  };
  for (const auto& c : cases) {
    HelpFile h;
    ASSERT_TRUE(h.Parse(std::string("VARNEK HELP 1\n:panel 1 T\n") + c.body)) << c.body;
    std::string got;
    for (const auto& b : h.Find(1)->blocks) {
      if (!got.empty()) got += ' ';
      got += b.kind == HelpBlock::Link ? "L" + std::to_string(b.target)
                                       : b.kind == HelpBlock::Item ? "I" : "P";
      got += ":" + b.text;
    }
    EXPECT_EQ(got, c.blocks) << c.body;
  }
}

TEST(HelpFileParse, LinkWithoutTextGetsAName) {
  HelpFile h;
  ASSERT_TRUE(h.Parse("VARNEK HELP 1\n:panel 1 A\n:link 2\n"));
  // The name is made from the target number and not from a title, as this text has no panel 2.
  ASSERT_EQ(h.Find(1)->blocks.size(), 1u);
  EXPECT_EQ(h.Find(1)->blocks[0].text, "Panel 2");
}

TEST(HelpFileParse, TextIsMadeSafeUtf8) {
  // Each byte that is not part of valid UTF-8 becomes its own U+FFFD, so the cut two-byte sequence
  // gives two and the surrogate three. Each control character becomes one space, even U+0085,
  // which takes two bytes. The input is a std::string with a length of 13 in one row because it
  // holds a NUL that would end a plain literal.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("nul\0tab\tbell\a", 13), "nul tab bell "},
      {"c1 \xC2\x85.", "c1  ."},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::CleanHelpText(c.in), c.out) << c.in;
  HelpFile h;
  // Titles go through the same cleaning as body text.
  ASSERT_TRUE(h.Parse("VARNEK HELP 1\n:panel 3 T\xFFitle\nx\n"));
  EXPECT_EQ(h.Find(3)->title, "T\xEF\xBF\xBDitle");
}

TEST(HelpFileParse, LongTitleIsCutOnACharacterBoundary) {
  std::string title;
  for (int i = 0; i < 150; ++i) title += "\xC3\xA9";  // 300 bytes of two-byte characters
  HelpFile h;
  ASSERT_TRUE(h.Parse("VARNEK HELP 1\n:panel 3 " + title + "\n"));
  const std::string& t = h.Find(3)->title;
  EXPECT_LE(t.size(), shell::kHelpMaxTitle);
  // Cleaning serves as the validity check: a cut inside a character would leave a lone C3 byte,
  // which would come back as U+FFFD and make the strings differ.
  EXPECT_EQ(shell::CleanHelpText(t), t);  // still valid UTF-8
}

TEST(HelpFileParse, PanelCountIsBounded) {
  std::string text = "VARNEK HELP 1\n";
  // The ids all differ, so only the limit can hold the count down; the 50 panels too many are
  // dropped and Parse still succeeds.
  for (std::size_t i = 1; i <= shell::kHelpMaxPanels + 50; ++i)
    text += ":panel " + std::to_string(i) + " t\n";
  HelpFile h;
  ASSERT_TRUE(h.Parse(text));
  EXPECT_EQ(h.Size(), shell::kHelpMaxPanels);
}

// Every panel id the programs ask for, with the window it belongs to.
const int kUsedIds[] = {24576, 24620, 24630, 24650, 24651, 24652, 24653, 24654, 24655,
                        24656, 24657, 24658, 24659, 24660, 24661, 24662, 24663, 24664,
                        24665, 24666, 24680, 24681, 24682, 24683, 24684, 24685, 24695,
                        24700, 24701, 24702, 24710, 24721, 24740, 25000};

class ShippedHelp : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedHelp, HasAUsefulPageForEveryPanel) {
  std::string path = std::string(VARNEK_SOURCE_DIR) + "/data/help/" + GetParam();
  HelpFile h;
  std::string err;
  ASSERT_TRUE(h.Load(path, &err)) << path << ": " << err;
  for (int id : kUsedIds) {
    const auto* p = h.Find(id);
    ASSERT_NE(p, nullptr) << GetParam() << " lacks panel " << id;
    EXPECT_FALSE(p->title.empty()) << id;
    // Words are counted as spaces plus one for each block, so "One line and its continuation."
    // gives five. Links are left out, so a panel can't reach 15 with references alone.
    std::size_t words = 0;
    for (const auto& b : p->blocks)
      if (b.kind != HelpBlock::Link)
        words += static_cast<std::size_t>(std::count(b.text.begin(), b.text.end(), ' ')) + 1;
    EXPECT_GE(words, 15u) << GetParam() << " panel " << id << " says too little";
  }
  // No link leads nowhere.
  for (int id : h.Ids()) {
    for (const auto& b : h.Find(id)->blocks) {
      if (b.kind == HelpBlock::Link) {
        EXPECT_NE(h.Find(b.target), nullptr) << "panel " << id << " links to " << b.target;
      }
    }
  }
}

// A file named here must hold every id in kUsedIds; a new panel id therefore needs a page in both.
INSTANTIATE_TEST_SUITE_P(Files, ShippedHelp, ::testing::Values("varnek.hlp", "smallhlp.hlp"));

TEST(ShippedHelp, CondensedVariantIsShorter) {
  auto size = [](const char* n) {
    return std::filesystem::file_size(std::string(VARNEK_SOURCE_DIR) + "/data/help/" + n);
  };
  // Shorter means less than half the size in bytes, not just smaller.
  EXPECT_LT(size("smallhlp.hlp") * 2, size("varnek.hlp"));
}

class HelpLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("HELP");
    had_ = old != nullptr;
    // Copied at once, because a later setenv may invalidate the pointer getenv returned. had_
    // keeps an unset variable apart from an empty one, so TearDown can restore either.
    if (had_) old_ = old;
  }
  void TearDown() override {
    if (had_) setenv("HELP", old_.c_str(), 1);
    else unsetenv("HELP");
  }
  bool had_ = false;
  std::string old_;
};

TEST_F(HelpLookup, HelpVariableDirectoriesComeFirstInTheirOrder) {
  testing_support::TempDir a, b;
  testing_support::WriteFileBytes(b.File("varnek.hlp"), "VARNEK HELP 1\n", 14);
  // Both colon and semicolon separate directories. The first is still empty when the first lookup
  // runs, so the search has to go on to the second.
  std::string value = a.path() + ":" + b.path() + ";" + a.path();
  setenv("HELP", value.c_str(), 1);
  EXPECT_EQ(shell::FindHelpFile("varnek.hlp"), b.File("varnek.hlp"));
  testing_support::WriteFileBytes(a.File("VARNEK.HLP"), "VARNEK HELP 1\n", 14);
  // Found in the first directory, whatever the case of its name.
  EXPECT_EQ(shell::FindHelpFile("varnek.hlp"), a.File("VARNEK.HLP"));
  auto dirs = shell::HelpSearchDirs();
  // Only a lower bound, since other directories may follow those from HELP; the order is checked
  // for the first two, which come back with a slash added.
  ASSERT_GE(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], a.path() + "/");
  EXPECT_EQ(dirs[1], b.path() + "/");
}

TEST_F(HelpLookup, FindsTheInstallersPlaceInTheUsersDataFolder) {
  testing_support::TempDir data, empty;
  const char* oldData = std::getenv("XDG_DATA_HOME");
  std::string saved = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  // HELP names an empty folder, so the file can only be found further along the search.
  setenv("HELP", empty.path().c_str(), 1);
  std::filesystem::create_directory(data.File("varnek"));
  testing_support::WriteFileBytes(data.File("varnek/varnek.hlp"), "VARNEK HELP 1\n", 14);
  EXPECT_EQ(shell::FindHelpFile("varnek.hlp"), data.File("varnek/varnek.hlp"));
  // The fixture looks after HELP alone, so this variable is restored here.
  if (oldData) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(HelpLookup, FallsBackToTheSourceTreeAndRefusesPaths) {
  testing_support::TempDir empty;
  setenv("HELP", empty.path().c_str(), 1);
  std::string found = shell::FindHelpFile("smallhlp.hlp");
  ASSERT_FALSE(found.empty());
  HelpFile h;
  EXPECT_TRUE(h.Load(found));
  // Taken from data/help this name would lead to an existing file, so the empty result shows that
  // the name itself is refused.
  EXPECT_EQ(shell::FindHelpFile("../help/varnek.hlp"), "");
  EXPECT_EQ(shell::FindHelpFile(""), "");
  EXPECT_EQ(shell::FindHelpFile("no-such-help.hlp"), "");
  // A directory of that name is not a help file.
  std::filesystem::create_directory(empty.File("dir.hlp"));
  EXPECT_EQ(shell::FindHelpFile("dir.hlp"), "");
}

}  // namespace
