#include <gtest/gtest.h>

#include <string>

#include "common/scripted_ws.h"
#include "help/helpbook.h"

namespace help {
namespace {

// Flattens a panel for comparison: blocks separated by " | ", items marked "* ",
// links as [id:text].
std::string Shape(const Panel& p) {
  std::string out = p.title + ":";
  for (const auto& b : p.blocks) {
    out += b.item ? " | * " : " | ";
    bool first = true;
    for (const auto& s : b.spans) {
      if (!first) out += ' ';
      first = false;
      out += s.link ? "[" + std::to_string(s.link) + ":" + s.text + "]" : s.text;
    }
  }
  return out;
}

TEST(HelpBook, RejectsWhatIsNotAHelpFile) {
  const char* const bad[] = {
      "",
      "VARNEK HELP 2\n:panel 1 A\n",
      " VARNEK HELP 1\n:panel 1 A\n",
      "VARNEK HELP 1 \n:panel 1 A\n",
      ":panel 1 A\nVARNEK HELP 1\n",
  };
  for (const char* text : bad) {
    Book book;
    EXPECT_FALSE(book.Parse(text)) << text;
    EXPECT_EQ(book.Size(), 0u) << text;
  }
  Book big;
  std::string huge = "VARNEK HELP 1\n:panel 1 A\n" + std::string(kMaxFileBytes, 'x');
  EXPECT_FALSE(big.Parse(huge));
}

TEST(HelpBook, ReadsPanelsParagraphsItemsAndLinks) {
  Book book;
  ASSERT_TRUE(book.Parse(
      "VARNEK HELP 1\r\n"
      "preamble is ignored\n"
      ":panel 7 ignored? no, this is a panel\n"
      "x\n"
      ":panel 25000 Installing Varnek\r\n"
      "First line\n"
      "  joins the first paragraph.\n"
      "\n"
      "   \t\n"
      "Second\n"
      ":link 7 see panel seven\n"
      "- an item\n"
      "- another\n"
      "  continued\n"
      "\n"
      ":link 9999 \n"
      ":link nonsense words\n"
      ":panel 0 zero id drops its body\n"
      "lost\n"
      ":panel 25000 duplicate keeps the first\n"
      "lost too\n"
      ":panel 8\n"
      ":panelx 3 not a directive\n"
      "tab\there\n"));
  EXPECT_EQ(book.Size(), 3u);
  ASSERT_NE(book.Find(25000), nullptr);
  // A link whose id is no number drops itself, its text too.
  EXPECT_EQ(Shape(*book.Find(25000)),
            "Installing Varnek: | First line joins the first paragraph. | Second [7:see panel seven]"
            " | * an item | * another continued | [9999:]");
  EXPECT_EQ(Shape(*book.Find(7)), "ignored? no, this is a panel: | x");
  // Directive look-alikes are body text; control characters become blanks.
  EXPECT_EQ(Shape(*book.Find(8)), ": | :panelx 3 not a directive tab here");
  EXPECT_EQ(book.Find(0), nullptr);
}

// Where a link stands and where the text after it goes: each viewer lays these out its
// own way, so the book keeps them as written.
TEST(HelpBook, LinksStayInTheirParagraphOrItem) {
  const struct {
    const char* body;
    const char* shape;
  } cases[] = {
      {"a\n:link 2 x\nb\n", "T: | a [2:x] b"},
      {"a\n:link 2 x\n\nb\n", "T: | a [2:x] | b"},
      {":link 2 x\nb\n", "T: | [2:x] b"},
      {"- i\n:link 2\nc\n- j\n", "T: | * i [2:] c | * j"},
      {"- i\n\n:link 2 x\n", "T: | * i | [2:x]"},
      {"  :link 2 x\n", "T: | :link 2 x"},  // directives start in the first column
      {"a\n:link 0 x\n:link\n:link 2x y\nb\n", "T: | a b"},
  };
  for (const auto& c : cases) {
    Book book;
    ASSERT_TRUE(book.Parse(std::string("VARNEK HELP 1\n:panel 1 T\n") + c.body)) << c.body;
    EXPECT_EQ(Shape(*book.Find(1)), c.shape) << c.body;
  }
}

TEST(HelpBook, AcceptsAByteOrderMarkAndMakesTextSafe) {
  Book book;
  ASSERT_TRUE(book.Parse("\xEF\xBB\xBFVARNEK HELP 1\n:panel 1 T\xFF\n\xC2\x85x \xE2\x82\n"));
  EXPECT_EQ(Shape(*book.Find(1)), "T\xEF\xBF\xBD: |  x \xEF\xBF\xBD\xEF\xBF\xBD");
}

// A panel holds at most kMaxSpansPerPanel spans; what comes after is dropped, nothing of
// it lands in an earlier block, and the next panel is read as usual.
TEST(HelpBook, SpansPerPanelAreBounded) {
  std::string text = "VARNEK HELP 1\n:panel 1 T\n";
  for (std::size_t i = 0; i < kMaxSpansPerPanel; ++i) text += ":link 2 x\n";
  text += "- late item\nand its words\nlate\n:panel 2 U\nkept\n";
  Book book;
  ASSERT_TRUE(book.Parse(text));
  const Panel* p = book.Find(1);
  ASSERT_EQ(p->blocks.size(), 1u);
  EXPECT_EQ(p->blocks[0].spans.size(), kMaxSpansPerPanel);
  EXPECT_EQ(p->blocks[0].spans.back().link, 2);
  EXPECT_EQ(Shape(*book.Find(2)), "U: | kept");
}

TEST(HelpBook, PanelIds) {
  const struct {
    const char* text;
    int id;
  } cases[] = {{"1", 1}, {"25000", 25000}, {"999999999", 999999999}, {"0", 0}, {"1000000000", 0},
               {"-1", 0}, {"+1", 0}, {"12a", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseId(c.text), c.id) << c.text;
}

TEST(HelpBook, LoadsFilesAndRefusesFolders) {
  testing_support::TempDir dir;
  const char text[] = "VARNEK HELP 1\n:panel 25000 T\nbody\n";
  testing_support::WriteFileBytes(dir.File("varnek.hlp"), text, sizeof text - 1);
  Book book;
  std::string err;
  EXPECT_TRUE(book.Load(dir.File("varnek.hlp"), &err)) << err;
  EXPECT_NE(book.Find(25000), nullptr);
  EXPECT_FALSE(book.Load(dir.File("missing.hlp"), &err));
  EXPECT_EQ(err, "The help file cannot be read.");
  EXPECT_FALSE(book.Load(dir.path(), &err));
  EXPECT_EQ(err, "The help file cannot be read.");
  EXPECT_EQ(book.Size(), 0u);
}

}  // namespace
}  // namespace help
