/*
 * Parses a two-panel help book, renders panel 1 to HTML without opening a window and looks for
 * fragments of the result, then opens a window on the same book and switches panels.
 */
#include <gtest/gtest.h>

#include <string>

#include "help/helpbook.h"
#include "help_window.h"

namespace install {
namespace {

TEST(HelpWindowRender, EscapesTextAndLinksToPanels) {
  help::Book book;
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
  // The link stands inside the paragraph it follows.
  EXPECT_TRUE(html.contains("<p>a &lt;script&gt; &quot;q&quot; <a href=\"panel:2\">")) << html.toStdString();

  HelpWindow window(book, nullptr);
  EXPECT_EQ(window.windowTitle(), "Varnek install Help Window");
  EXPECT_TRUE(window.showPanel(1));
  // The book has no panel 3, so the call returns false and the window must stay on panel 1.
  EXPECT_FALSE(window.showPanel(3));
  EXPECT_EQ(window.currentPanel(), 1);
}

}  // namespace
}  // namespace install
