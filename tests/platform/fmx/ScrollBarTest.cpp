/*
 * Checks the scroll bar's clamped value, its OnChange reports, thumb dragging, track paging and
 * the orientation swap. The fixture gives each test one bar without an owner and appends the value
 * seen at every OnChange to Seen, so a test can compare the whole sequence of reports. The mouse
 * test puts the bar on a form so that the form's mouse events reach it, and removes it again at
 * the end, since the fixture's unique_ptr frees it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/fmx/Forms.h"
#include "platform/fmx/ScrollBar.h"

namespace fmx {
namespace {

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bar->OnChange = [this](TFmxObject*) { Seen.push_back(Bar->Value()); };
  }
  std::unique_ptr<TScrollBar> Bar = std::make_unique<TScrollBar>(nullptr);
  std::vector<float> Seen;
};

TEST_F(ScrollBarTest, ValueStaysBetweenMinAndMaxLessTheViewport) {
  Bar->SetMax(100);
  Bar->SetViewportSize(30);
  struct TCase {
    float Set, Expected;
  };
  // With Max 100 and a viewport of 30 the highest value is 100 - 30 = 70, and -5 clamps to Min 0.
  // The value 71 clamps to 70, which the bar already holds, so it adds no report.
  const TCase cases[] = {{50, 50}, {70, 70}, {71, 70}, {-5, 0}, {12.25f, 12.25f}};
  for (const TCase& c : cases) {
    Bar->SetValue(c.Set);
    EXPECT_EQ(Bar->Value(), c.Expected) << c.Set;
  }
  EXPECT_EQ(Seen, (std::vector<float>{50, 70, 0, 12.25f}));  // every change once, none for 71
}

TEST_F(ScrollBarTest, ARangeChangeClampsAndReports) {
  Bar->SetMax(100);
  Bar->SetValue(90);
  Seen.clear();
  // 90 exceeds the new highest value 100 - 40 = 60, so the value is clamped there and reported.
  Bar->SetViewportSize(40);  // 90 -> 60
  // The highest value is now 50 - 40 = 10; setting the same Max again reports nothing.
  Bar->SetMax(50);           // 60 -> 10
  Bar->SetMax(50);
  Bar->SetViewportSize(60);  // more than the range: the value rests at Min
  Bar->SetMin(5);            // and follows it
  EXPECT_EQ(Seen, (std::vector<float>{60, 10, 0, 5}));
  EXPECT_EQ(Bar->Value(), 5);
}

TEST_F(ScrollBarTest, DraggingTheThumbAndPagingTheTrack) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 50);
  Bar->SetBounds(0, 0, 100, 18);
  form.AddObject(Bar.get());
  Bar->SetMax(200);
  // The thumb is 100 * 50 / 200 = 25 pixels long, leaving 75 pixels of travel for 200 - 50 = 150
  // of value, so one pixel moves the value by 2.
  Bar->SetViewportSize(50);  // thumb 25 of 100; 150 of value over 75 of track
  EXPECT_EQ(Bar->ThumbRect(), TRectF(0, 0, 25, 18));
  form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 9);
  form.MouseMove({ssLeft}, 40, 9);  // 30 pixels right: 60
  EXPECT_EQ(Bar->Value(), 60);
  form.MouseMove({ssLeft}, 500, 9);  // far beyond the bar: still captured, clamped
  EXPECT_EQ(Bar->Value(), 150);
  form.MouseUp(TMouseButton::mbLeft, {}, 500, 9);
  EXPECT_EQ(form.Captured(), nullptr);
  // At value 150 the thumb spans x 75 to 100, so x 5 lies before it and pages back by one
  // viewport, from 150 to 100.
  form.MouseDown(TMouseButton::mbLeft, {ssLeft}, 5, 9);  // before the thumb: a page back
  form.MouseUp(TMouseButton::mbLeft, {}, 5, 9);
  EXPECT_EQ(Bar->Value(), 100);
  form.RemoveObject(Bar.get());
}

TEST_F(ScrollBarTest, OrientationSwapsTheSize) {
  Bar->SetBounds(0, 0, 150, 18);
  Bar->SetOrientation(TOrientation::Vertical);
  EXPECT_EQ(Bar->Width(), 18);
  EXPECT_EQ(Bar->Height(), 150);
  Bar->SetMax(10);
  Bar->SetViewportSize(5);
  Bar->SetValue(5);
  // The thumb is 150 * 5 / 10 = 75 long, and value 5 is the highest (10 - 5), so it sits at the
  // far end, from 75 to 150.
  EXPECT_EQ(Bar->ThumbRect(), TRectF(0, 75, 18, 150));
}

}  // namespace
}  // namespace fmx
