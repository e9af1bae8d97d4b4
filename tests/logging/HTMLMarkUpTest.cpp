// Logged texts in HTML: the mark-up the system draws itself passes, everything else shows as
// text; a coloured value cell has one style attribute.
#include <gtest/gtest.h>

#include "logging/QUVLoggingHTMLMarkUp.h"
#include "logging/QUVLoggingUtils.h"

namespace {

// AppendAllowed appends to the string it is given, so starting from an empty result makes the
// return value exactly the filtered form of AText, and each case can compare the whole output.
std::string Allowed(std::string_view AText) {
  std::string result;
  QUVLoggingHTMLMarkUp::AppendAllowed(result, AText);
  return result;
}

}  // namespace

// The filter works tag by tag: a tag whose name, attribute or URL falls outside the allowed set is
// escaped whole, quotes included, while a later closing tag of an allowed name still passes, e.g.
// "<b onclick='x()'>b</b>" keeps its "</b>". Entities already written, such as "&amp;", are kept
// and not escaped a second time.
TEST(HTMLMarkUp, AllowlistKeepsTheSystemsMarkUpAndEscapesTheRest) {
  const struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      // The mini-HTML engine's mark-up and a picture stay.
      {"<b>bold</b> <i>x</i><br/><u>u</u>", "<b>bold</b> <i>x</i><br/><u>u</u>"},
      {"<font color=\"clRed\" size='3' face=Arial>f</font>", "<font color=\"clRed\" size='3' face=Arial>f</font>"},
      {"<a href=\"https://example.org/x?a=1\">l</a>", "<a href=\"https://example.org/x?a=1\">l</a>"},
      {"<a href='page.html#top'>l</a>", "<a href='page.html#top'>l</a>"},
      {"<img src='data:image/png;base64,AQI='/>", "<img src='data:image/png;base64,AQI='/>"},
      {"&amp; &#60; &#x3C; &nbsp;", "&amp; &#60; &#x3C; &nbsp;"},
      // Other tags, attributes, URLs and stray signs are text.
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"</script><b>x", "&lt;/script&gt;<b>x"},
      {"<b onclick='x()'>b</b>", "&lt;b onclick=&#39;x()&#39;&gt;b</b>"},
      {"<a href='javascript:alert(1)'>l</a>", "&lt;a href=&#39;javascript:alert(1)&#39;&gt;l</a>"},
      {"<a href=' jav\tascript:x'>l</a>", "&lt;a href=&#39; jav\tascript:x&#39;&gt;l</a>"},
      {"<a href='java&#115;cript:x'>l</a>", "&lt;a href=&#39;java&#115;cript:x&#39;&gt;l</a>"},
      {"<a href='data:text/html,x'>l</a>", "&lt;a href=&#39;data:text/html,x&#39;&gt;l</a>"},
      {"<img src='x.png'>", "&lt;img src=&#39;x.png&#39;&gt;"},
      {"<img src=data:image/svg+xml;base64,AA>", "&lt;img src=data:image/svg+xml;base64,AA&gt;"},
      {"<font color='red>x</font>", "&lt;font color=&#39;red&gt;x</font>"},
      {"<b", "&lt;b"},
      {"a < b > c & d \"q\" 'a'", "a &lt; b &gt; c &amp; d &quot;q&quot; &#39;a&#39;"},
      {"<div style='x'>d</div>", "&lt;div style=&#39;x&#39;&gt;d&lt;/div&gt;"},
  };
  // All cases run in one test, so streaming c.Text into the message names the input of the case
  // that failed.
  for (const auto& c : cases) EXPECT_EQ(Allowed(c.Text), c.Expected) << c.Text;
}

// Letters, digits, '-', '_' and '.' stay as they are; the space, quotes, angle brackets and '%'
// itself become %XX in upper-case hex, and "ä" becomes two escapes, one for each byte of its UTF-8
// form.
TEST(HTMLMarkUp, PathSegmentIsPercentEncoded) {
  EXPECT_EQ(QUVLoggingHTMLMarkUp::PathSegment("app-1_x.js"), "app-1_x.js");
  EXPECT_EQ(QUVLoggingHTMLMarkUp::PathSegment("a b'\"<>%ä.css"), "a%20b%27%22%3C%3E%25%C3%A4.css");
}

// The third argument decides whether the level's colour is written; when it is on, the value
// cell's colour and padding share a single style attribute. Indent 2 gives 30px, 15 px per level.
// When it is off, the name cell has no style and the value cell keeps only its padding.
TEST(HTMLMarkUp, ColouredValueCellHasOneStyleAttribute) {
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.LogLevel = TQUVLoggerLogLevel::Warning;
  info.Outputs = {loName, loValue};
  info.NameOutput = "n";
  info.ValueOutput = "v <b>b</b>";
  info.ID = "3.1";
  info.Indent = 2;
  info.OutputParameters = TQUVLoggerOutputParameters::Warning();
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmTableFilter, true, false, false),
            "<tr id='3.1'>\r\n<td></td>\r\n"
            "<td><div class='loggercontent' style='color:#FFA500'>n</div></td>\r\n"
            "<td><div class='loggercontent' style='color:#FFA500;padding-left:30px'>v <b>b</b></div></td>\r\n");
  EXPECT_EQ(TQUVLoggerUtils::GetHTMLFormattedMessage(info, ohmTableFilter, false, false, false),
            "<tr id='3.1'>\r\n<td></td>\r\n"
            "<td><div class='loggercontent'>n</div></td>\r\n"
            "<td><div class='loggercontent' style='padding-left:30px'>v <b>b</b></div></td>\r\n");
}
