/*
 * Checks the embedded resource table. FindRCData finds entries by name without regard to case, the
 * name being the file name upper-cased with its last extension removed. GetResourceStream and
 * TResourceStream read an entry as a read-only stream; for a missing name the first returns null
 * and the second throws EResNotFound. The last test shows that entries from a static library and a
 * plugin share one table both sides see.
 */
#include "platform/rtl/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/rtl/Exceptions.h"

using namespace rtl;

// Defined in the plugin library; reports whether a lookup made from there finds the name.
extern "C" bool PluginFindsResource(const char* AName);

TEST(Resources, EmbeddedFileIsFoundByUpperCasedName) {
  const TResourceEntry* text = FindRCData("QUVTESTTEMPLATE");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->Data), text->Size), "line one;\nkey=value\n");
  EXPECT_EQ(FindRCData("QuvTestTemplate"), text);  // look-up ignores case

  // Named after the file alone, whatever its folder; bytes come through unchanged.
  const TResourceEntry* png = FindRCData("TQUVFMXTREEVIEWEXPAND");
  ASSERT_NE(png, nullptr);
  // CR, LF, zero and 0xFF bytes must come through unchanged.
  const uint8_t expected[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0x00, 0xff};
  EXPECT_TRUE(std::ranges::equal(png->Bytes(), expected));

  const TResourceEntry* empty = FindRCData("EMPTY");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Size, 0u);
  // The extension is not part of the name.
  EXPECT_EQ(FindRCData("QUVTESTTEMPLATE.TXT"), nullptr);
  EXPECT_NE(FindRCData("PAGE.MIN"), nullptr);  // only the last extension goes
  EXPECT_EQ(FindRCData("NOSUCHRESOURCE"), nullptr);
}

TEST(Resources, StreamsAndMissingNames) {
  auto stream = GetResourceStream("quvtesttemplate");
  ASSERT_TRUE(stream);
  // 20 bytes: "line one;" and "key=value", each with its newline.
  EXPECT_EQ(stream->Size(), 20);
  char head[8] = {};
  stream->ReadBuffer(head, 8);
  EXPECT_EQ(std::string(head, 8), "line one");
  // Six back from the end of 20 bytes is position 14.
  EXPECT_EQ(stream->Seek(-6, soFromEnd), 14);
  // Resource streams refuse writes.
  EXPECT_THROW(stream->WriteBuffer("x"), EStreamError);

  // A missing name gives null here but an exception from the TResourceStream constructor.
  EXPECT_EQ(GetResourceStream("QUVLOGGINGVIEWBROWSER_PLAIN"), nullptr);
  try {
    TResourceStream missing("QUVLOGGINGVIEWBROWSER_PLAIN");
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource QUVLOGGINGVIEWBROWSER_PLAIN not found");
  }
}

TEST(Resources, LibrariesShareOneTable) {
  EXPECT_NE(FindRCData("STATICTEXT"), nullptr);  // nothing in the static library is referenced
  EXPECT_NE(FindRCData("PLUGINTEXT"), nullptr);
  EXPECT_TRUE(PluginFindsResource("PLUGINTEXT"));
  EXPECT_TRUE(PluginFindsResource("QUVTESTTEMPLATE"));
  const auto names = ResourceNames();
  // Each name appears exactly once, so the two libraries' entries are not listed twice.
  for (const char* name : {"EMPTY", "PLUGINTEXT", "QUVTESTTEMPLATE", "STATICTEXT", "TQUVFMXTREEVIEWEXPAND"})
    EXPECT_TRUE(std::ranges::count(names, name) == 1) << name;
}
