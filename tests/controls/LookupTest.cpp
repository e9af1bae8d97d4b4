// The typed edit's lookup list: matching, rows and sizes, keys, taking an entry (or its
// paired value), Multi, history and auto-complete; and the edit with button and its popup.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "controls/FMX.QUVBitmap.h"
#include "controls/FMX.QUVEdit.h"
#include "platform/fmx/Layouts.h"
#include "platform/fmx/TextLayout.h"
#include "tests/controls/EditTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;

class LookupTest : public EditFormTest {
 protected:
  void SetUp() override {
    EditFormTest::SetUp();
    Edit = new TQUVFMXEdit(&Form);
    Edit->SetPosition({10, 10});
    Edit->SetWidth(200);
    Form.AddObject(Edit);
    Edit->Lookup().SetEnabled(true);
    for (const char* s : {"banana", "apricot", "apple"}) Edit->Lookup().DisplayList().Add(s);
    Edit->SetFocus();
  }
  void Restart(const std::string& AText = "") {
    Edit->SetText(AText);
    Edit->ResetSelection();
    Edit->GoToTextEnd();
  }
  bool Open() const { return Edit->LookupList()->IsOpen(); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < Edit->LookupListbox()->Count(); ++i) rows.push_back(Edit->LookupListbox()->ListItems(i)->Text());
    return rows;
  }
  std::string Selected() const {
    const TListBoxItem* item = Edit->LookupListbox()->Selected();
    return item ? item->Text() : "<none>";
  }
  // The rounded width of a text in the edit's font.
  float TextWidth(const std::string& AText) const {
    TTextLayout l;
    l.SetFont(Edit->ResultingTextSettings().Font());
    l.SetText(AText);
    return std::round(l.TextWidth());
  }
  TQUVFMXEdit* Edit = nullptr;
};

TEST_F(LookupTest, OpensFromNumCharsWithTheMatchingRows) {
  Type("a");
  EXPECT_FALSE(Open());
  Type("p");
  ASSERT_TRUE(Open());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"apple", "apricot"}));
  EXPECT_EQ(Selected(), "apple");
  EXPECT_EQ(Edit->LookupList()->Height(), 28);  // 2 x 12 + 4
  EXPECT_EQ(Edit->LookupList()->Width(), std::max(50.0f, TextWidth("apricot")) + 8);
  Press(vk::Back);  // "a": too short again
  EXPECT_FALSE(Open());
  Restart();
  Type("b");
  EXPECT_FALSE(Open());
  Type("a");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"banana"}));
  Type("x");  // no match closes
  EXPECT_FALSE(Open());
  // Disabled: nothing opens.
  Edit->Lookup().SetEnabled(false);
  Restart();
  Type("ap");
  EXPECT_FALSE(Open());
}

TEST_F(LookupTest, MatchingByCaseAndAnywhere) {
  struct {
    bool CaseSensitive, FullText;
    const char* Typed;
    std::vector<std::string> Rows;
  } cases[] = {
      {false, false, "an", {}},
      {false, true, "an", {"banana"}},
      {false, false, "AP", {"apple", "apricot"}},
      {true, false, "AP", {}},
      {true, false, "ap", {"apple", "apricot"}},
      {false, false, "\xC3\x89" "c", {"\xC3\xA9" "cole"}},  // Unicode case: "Éc" finds "école"
  };
  Edit->Lookup().DisplayList().Add("\xC3\xA9" "cole");
  for (const auto& c : cases) {
    Edit->Lookup().SetCaseSensitive(c.CaseSensitive);
    Edit->SetFullTextSearch(c.FullText);
    Restart();
    Type(c.Typed);
    EXPECT_EQ(Rows(), c.Rows) << c.Typed << " case " << c.CaseSensitive << " full " << c.FullText;
    EXPECT_EQ(Open(), !c.Rows.empty()) << c.Typed;
  }
}

TEST_F(LookupTest, NoMatchSelectsNothing) {
  // The list used to select its first row whenever the display list had entries.
  Type("zz");
  EXPECT_EQ(Edit->LookupListbox()->Count(), 0);
  EXPECT_EQ(Edit->LookupListbox()->ItemIndex(), -1);
  Edit->DoneLookup();  // nothing selected: nothing taken
  EXPECT_EQ(Edit->Text(), "zz");
}

TEST_F(LookupTest, SizesWithMoreMatchesThanRowsAndOverrides) {
  auto& list = Edit->Lookup().DisplayList();
  list.Clear();
  for (const char* s : {"item one", "item two", "item three", "item four", "item five and a long tail"}) list.Add(s);
  Type("it");
  EXPECT_EQ(Edit->LookupListbox()->Count(), 5);
  EXPECT_EQ(Edit->LookupList()->Height(), 52);  // DisplayCount 4 rows
  EXPECT_EQ(Edit->LookupList()->Width(), std::max(50.0f, TextWidth("item five and a long tail")) + 26);
  Edit->Lookup().SetWidth(300);
  Edit->Lookup().SetHeight(90);
  Restart();
  Type("it");
  EXPECT_EQ(Edit->LookupList()->Width(), 300);
  EXPECT_EQ(Edit->LookupList()->Height(), 90);
}

TEST_F(LookupTest, HugeHeightGivesAScrollingListNotAHugeWindow) {
  // The window used to take the computed height, however far past the screen it reached.
  auto& list = Edit->Lookup().DisplayList();
  for (int i = 0; i < 5000; ++i) list.Add("apx" + std::to_string(i));
  Edit->Lookup().SetDisplayCount(100000);
  Type("ap");
  ASSERT_TRUE(Open());
  EXPECT_EQ(Edit->LookupList()->Height(), 5002 * 12 + 4);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  TCustomForm* window = Edit->LookupList()->PopupForm();
  EXPECT_LE(window->Height(), screen.height());
  EXPECT_LE(Edit->LookupListbox()->Height(), float(screen.height()));
}

TEST_F(LookupTest, KeysMoveTakeAndClose) {
  Type("ap");
  Press(vk::Up);  // already at the first row
  EXPECT_EQ(Selected(), "apple");
  Press(vk::Down);
  Press(vk::Down);  // not past the last
  EXPECT_EQ(Selected(), "apricot");
  EXPECT_EQ(Edit->Text(), "ap");  // Up and Down moved the list, not the caret's text
  Press(vk::Return);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Edit->Text(), "apricot");
  EXPECT_EQ(Edit->SelLength(), 7);  // taken and selected
  // Alt closes.
  Restart();
  Type("ap");
  Press(vk::Menu);
  EXPECT_FALSE(Open());
  // Leaving closes.
  Restart();
  Type("ap");
  Edit->ResetFocus();
  EXPECT_FALSE(Open());
  // Navigation keys close only when auto-complete selected a tail.
  Edit->SetFocus();
  Restart();
  Type("ap");
  Press(vk::Home);
  EXPECT_TRUE(Open());
  for (uint16_t key : {vk::Tab, vk::Prior, vk::Next, vk::End, vk::Home, vk::Left, vk::Right}) {
    Edit->SetAutoComplete(true);
    Restart();
    Type("ap");  // completed to "apple", "ple" selected
    ASSERT_TRUE(Edit->HasSelection());
    ASSERT_TRUE(Open());
    Press(key);
    EXPECT_FALSE(Open()) << key;
    Edit->SetFocus();
  }
}

TEST_F(LookupTest, PairedValuesEventsAndMulti) {
  for (const char* v : {"1", "2", "3"}) Edit->Lookup().ValueList().Add(v);
  Type("ap");
  Press(vk::Down);
  Press(vk::Return);
  EXPECT_EQ(Edit->Text(), "2");  // "apricot" is entry 1 of the display list
  // The two events, in turn, may change the value.
  int seenIndex = -1;
  Edit->OnLookupSelect = [](TFmxObject*, std::string& V) { V += "!"; };
  Edit->OnLookupIndexSelect = [&](TFmxObject*, int I, std::string& V) {
    seenIndex = I;
    V = "<" + V + ">";
  };
  Restart();
  Type("ba");
  Press(vk::Return);
  EXPECT_EQ(seenIndex, 2);
  EXPECT_EQ(Edit->Text(), "<3!>");
  Edit->OnLookupSelect = nullptr;
  Edit->OnLookupIndexSelect = nullptr;
  // Multi: the part after the last separator is searched and replaced.
  Edit->Lookup().ValueList().Clear();
  Edit->Lookup().DisplayList().Add("green");
  Edit->Lookup().SetMulti(true);
  Restart("red;");
  Type("gr");
  ASSERT_EQ(Rows(), (std::vector<std::string>{"green"}));
  Press(vk::Return);
  EXPECT_EQ(Edit->Text(), "red;green;");
  EXPECT_EQ(Edit->SelStart(), 10);
  EXPECT_EQ(Edit->SelLength(), 0);
}

TEST_F(LookupTest, HistoryAndAutoComplete) {
  Edit->Lookup().SetHistory(true);
  Restart("  cherry ");
  Edit->ResetFocus();
  EXPECT_EQ(Edit->Lookup().DisplayList().Strings(), (std::vector<std::string>{"apple", "apricot", "banana", "cherry"}));
  Edit->SetFocus();
  Edit->SetText("Cherry");  // already there, letter case ignored
  Edit->ResetFocus();
  Edit->SetFocus();
  Edit->SetText("   ");
  Edit->ResetFocus();
  EXPECT_EQ(Edit->Lookup().DisplayList().Count(), 4);
  // Auto-complete puts the first entry in and selects the added tail.
  Edit->SetFocus();
  Edit->SetAutoComplete(true);
  Restart();
  Type("b");
  EXPECT_EQ(Edit->Text(), "banana");
  EXPECT_EQ(Edit->SelStart(), 1);
  EXPECT_EQ(Edit->SelLength(), 5);
  Type("a");  // replaces the tail, completes again
  EXPECT_EQ(Edit->Text(), "banana");
  EXPECT_EQ(Edit->SelStart(), 2);
  EXPECT_EQ(Edit->SelLength(), 4);
  // Assigning settings copies them.
  TLookupSettings other;
  other.SetNumChars(0);  // ignored
  other.SetNumChars(3);
  other.DisplayList().Add("x");
  Edit->SetLookup(other);
  EXPECT_EQ(Edit->Lookup().NumChars(), 3);
  EXPECT_EQ(Edit->Lookup().DisplayList().Strings(), (std::vector<std::string>{"x"}));
  EXPECT_FALSE(Edit->Lookup().Enabled());
}

// ---- Edit with button

class EditBtnTest : public EditFormTest {
 protected:
  void SetUp() override {
    EditFormTest::SetUp();
    Edit = new TQUVFMXEditBtn(&Form);
    Edit->SetPosition({10, 10});
    Edit->SetWidth(150);
    Form.AddObject(Edit);
    Edit->OnButtonClick = [this](TFmxObject* S) {
      EXPECT_EQ(S, Edit);
      ++Clicks;
    };
  }
  TLayout* AddPopupControl(float AWidth, float AHeight) {
    auto* control = new TLayout(&Form);
    control->SetSize(AWidth, AHeight);
    Edit->SetPopupControl(control);
    return control;
  }
  TQUVFMXEditBtn* Edit = nullptr;
  int Clicks = 0;
};

TEST_F(EditBtnTest, ButtonPartIsMadeWithThePicture) {
  TButton* button = Edit->Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->StyleName(), "button");
  EXPECT_EQ(button->Width(), 16);
  EXPECT_EQ(button->Align(), TAlignLayout::Right);
  EXPECT_FALSE(button->CanFocus());
  TQUVFMXBitmap* picture = Edit->ButtonBitmap();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Parent(), button);
  EXPECT_EQ(picture->StyleName(), "buttonbitmap");
  EXPECT_EQ(picture->Margins().Rect(), TRectF(2, 2, 2, 2));
  EXPECT_EQ(picture->Align(), TAlignLayout::Client);
  EXPECT_FALSE(picture->HitTest());
  EXPECT_EQ(Edit->Bitmap().Width(), 7);  // the shipped down arrow
  EXPECT_EQ(picture->Bitmap().Width(), 7);
  TBitmap red(5, 3);
  red.Clear(TAlphaColors::Red);
  Edit->SetBitmap(red);
  EXPECT_EQ(picture->Bitmap().Width(), 5);
  EXPECT_EQ(picture->Bitmap().Pixel(2, 1), TAlphaColors::Red);
  // The text stops before the button; the edit takes no other child.
  EXPECT_LE(Edit->ContentRect().Right, 150 - 16);
  auto* stray = new TLayout(&Form);
  Edit->AddObject(stray);
  EXPECT_NE(stray->Parent(), Edit);
  EXPECT_TRUE(Edit->CanFocus());
  EXPECT_TRUE(Edit->AutoCapture());
  EXPECT_FALSE(Edit->Popup()->Stored());
}

TEST_F(EditBtnTest, ClicksAndF4ToggleThePopup) {
  EXPECT_EQ(Edit->Popup()->Width(), 240);
  EXPECT_EQ(Edit->Popup()->Height(), 160);
  // Without a popup control a click only fires OnButtonClick.
  Edit->Button()->Click();
  EXPECT_FALSE(Edit->Popup()->IsOpen());
  EXPECT_EQ(Clicks, 1);
  TLayout* control = AddPopupControl(120, 70);
  EXPECT_EQ(Edit->Popup()->Width(), 120);
  EXPECT_EQ(Edit->Popup()->Height(), 70);
  EXPECT_EQ(control->Align(), TAlignLayout::Client);
  Edit->Button()->Click();
  EXPECT_TRUE(Edit->Popup()->IsOpen());
  EXPECT_EQ(Clicks, 2);
  Edit->Button()->Click();
  EXPECT_FALSE(Edit->Popup()->IsOpen());
  // A double click blocks the next drop-down, not the event.
  Edit->Button()->DblClick();
  Edit->Button()->Click();
  EXPECT_FALSE(Edit->Popup()->IsOpen());
  EXPECT_EQ(Clicks, 4);
  Edit->SetFocus();
  Press(vk::F1 + 3);
  EXPECT_TRUE(Edit->Popup()->IsOpen());
  Press(vk::F1 + 3);
  EXPECT_FALSE(Edit->Popup()->IsOpen());
}

TEST_F(EditBtnTest, PopupControlFreedWhileShown) {
  // The popup used to stay open, empty, after its control went.
  TLayout* control = AddPopupControl(100, 50);
  Edit->DropDown();
  ASSERT_TRUE(Edit->Popup()->IsOpen());
  delete control;
  EXPECT_EQ(Edit->PopupControl(), nullptr);
  EXPECT_FALSE(Edit->Popup()->IsOpen());
  Edit->DropDown();  // no control: nothing
  EXPECT_FALSE(Edit->Popup()->IsOpen());
}

TEST_F(EditBtnTest, ModalDropDownEndsWhenTheControlOrTheEditGoes) {
  Edit->SetModalPopup(true);
  TLayout* control = AddPopupControl(100, 50);
  QTimer::singleShot(0, [&] { delete control; });
  Edit->DropDown();  // returns once the control went
  EXPECT_EQ(Edit->PopupControl(), nullptr);
  AddPopupControl(100, 50);
  TQUVFMXEditBtn* edit = Edit;
  QTimer::singleShot(0, [&] {
    delete edit;
    Edit = nullptr;
  });
  edit->DropDown();  // returns once the edit went; nothing of it is touched afterwards
  EXPECT_EQ(Edit, nullptr);
}

}  // namespace
}  // namespace kit::test
