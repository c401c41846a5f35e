/*
 * Exercises the help parser on text in memory and on disk, then the window code that turns a
 * parsed panel into HTML. Shape flattens a panel into one string, so a single comparison covers
 * its title, block breaks, item marks and link ids. The rendering test parses one book and hands
 * it to both Render and the window, because the label of a link without text has to be looked up
 * in the target panel.
 */
#include <gtest/gtest.h>

#include <string>

#include "help_window.h"
#include "helpreader.h"
#include "install_fixtures.h"

namespace install {
namespace {

// Flattens a panel for comparison: blocks separated by " | ", items marked "* ",
// links as [id:text].
std::string Shape(const HelpPanel& p) {
  // The colon is added even to an empty title, so a panel without one starts with ": |".
  std::string out = p.title + ":";
  for (const auto& b : p.blocks) {
    out += b.item ? " | * " : " | ";
    // Starts afresh for each block, so a blank goes between spans but never before the first.
    bool first = true;
    for (const auto& s : b.spans) {
      if (!first) out += ' ';
      first = false;
      // A link id of 0 means plain text, which works because 0 is not a valid panel id.
      out += s.link ? "[" + std::to_string(s.link) + ":" + s.text + "]" : s.text;
    }
  }
  return out;
}

TEST(HelpReader, RejectsWhatIsNotAHelpFile) {
  const char* const bad[] = {
      "",
      "VARNEK HELP 2\n:panel 1 A\n",
      " VARNEK HELP 1\n:panel 1 A\n",
      "VARNEK HELP 1 \n:panel 1 A\n",
      ":panel 1 A\nVARNEK HELP 1\n",
  };
  for (const char* text : bad) {
    HelpBook book;
    EXPECT_FALSE(book.Parse(text)) << text;
    EXPECT_EQ(book.Size(), 0u) << text;
  }
  HelpBook big;
  // Header and panel are valid here, so only the size can cause the refusal: the filler alone is
  // kMaxHelpBytes long and the two lines before it push the text over.
  std::string huge = "VARNEK HELP 1\n:panel 1 A\n" + std::string(kMaxHelpBytes, 'x');
  EXPECT_FALSE(big.Parse(huge));
}

TEST(HelpReader, ReadsPanelsParagraphsItemsAndLinks) {
  HelpBook book;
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
  // Panels 7, 25000 and 8 count. The one with id 0 and the second 25000 are dropped together with
  // their body lines.
  EXPECT_EQ(book.Size(), 3u);
  ASSERT_NE(book.Find(25000), nullptr);
  EXPECT_EQ(Shape(*book.Find(25000)),
            "Installing Varnek: | First line joins the first paragraph. | Second [7:see panel seven]"
            " | * an item | * another continued | [9999:] words");
  EXPECT_EQ(Shape(*book.Find(7)), "ignored? no, this is a panel: | x");
  // Directive look-alikes are body text; control characters become blanks.
  EXPECT_EQ(Shape(*book.Find(8)), ": | :panelx 3 not a directive tab here");
  EXPECT_EQ(book.Find(0), nullptr);
}

TEST(HelpReader, PanelIds) {
  const struct {
    const char* text;
    // Nine digits are the most that is accepted. Malformed or longer text gives 0, the same result
    // as a literal "0".
    int id;
  } cases[] = {{"1", 1}, {"25000", 25000}, {"999999999", 999999999}, {"0", 0}, {"1000000000", 0},
               {"-1", 0}, {"+1", 0}, {"12a", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseHelpId(c.text), c.id) << c.text;
}

TEST(HelpReader, LoadsFilesAndRefusesFolders) {
  install_test::TempDir dir;
  install_test::WriteFile(dir / "varnek.hlp", "VARNEK HELP 1\n:panel 25000 T\nbody\n");
  HelpBook book;
  EXPECT_TRUE(book.Load(dir / "varnek.hlp"));
  EXPECT_NE(book.Find(25000), nullptr);
  EXPECT_FALSE(book.Load(dir / "missing.hlp"));
  EXPECT_FALSE(book.Load(dir.path()));
  // The panel from the first, successful load is gone: a failed load leaves the book empty.
  EXPECT_EQ(book.Size(), 0u);
}

TEST(HelpWindowRender, EscapesTextAndLinksToPanels) {
  HelpBook book;
  ASSERT_TRUE(book.Parse(
      "VARNEK HELP 1\n"
      ":panel 1 <b>Title</b> & co\n"
      "a <script> \"q\"\n"
      ":link 2\n"
      "- item\n"
      ":panel 2 Other \"panel\"\n"));
  QString html = HelpWindow::Render(book, *book.Find(1));
  EXPECT_TRUE(html.contains("&lt;b&gt;Title&lt;/b&gt; &amp; co")) << html.toStdString();
  EXPECT_FALSE(html.contains("<script>"));
  // A link without text is labelled with its target's title.
  EXPECT_TRUE(html.contains("<a href=\"panel:2\">Other &quot;panel&quot;</a>")) << html.toStdString();
  EXPECT_TRUE(html.contains("<ul><li>item</li></ul>")) << html.toStdString();

  HelpWindow window(book, nullptr);
  EXPECT_EQ(window.windowTitle(), "Varnek install Help Window");
  EXPECT_TRUE(window.showPanel(1));
  EXPECT_FALSE(window.showPanel(3));
  // The refused request for panel 3 leaves panel 1 showing.
  EXPECT_EQ(window.currentPanel(), 1);
}

}  // namespace
}  // namespace install
