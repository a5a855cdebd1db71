#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Form1.h"

namespace popuran {
namespace {

// The description both windows are built from: a fault here shows in both at once, so its
// invariants are checked where it is written.
// The window as the original shows it: its place, text and font for every control. The window
// tests of both front ends check their controls against the description, so these numbers stand
// here once.
TEST(Form1Description, HoldsTheOriginalWindowsControls) {
  struct TExpected {
    const char* name;
    TControlPlace place;
    const char* text;
    std::int32_t fontHeight;
    bool bold;
  };
  const TExpected expected[] = {
      {"Label1", {8, 8, 369, 17}, "ToHeart2 データファイルのあるパス", 17, false},
      {"Label2", {8, 64, 369, 17}, "窓辺のこびと実行ファイルのあるパス", 17, false},
      {"edSrc", {8, 32, 457, 25}, "", 17, false},
      {"btSrc", {472, 32, 33, 25}, "...", 15, false},
      {"edDst", {8, 88, 457, 25}, "C:\\Program FIles\\Kobitone\\Kobitone.exe", 17, false},
      {"btDst", {472, 88, 33, 25}, "...", 15, false},
      {"btExec", {200, 128, 113, 33}, "実　　行", 18, true},
  };
  EXPECT_EQ(kForm1.ClientWidth, 514);
  EXPECT_EQ(kForm1.ClientHeight, 168);
  ASSERT_EQ(kForm1.Controls.size(), std::size(expected));
  for (const TExpected& e : expected) {
    const TControlDescription& c = kForm1.Controls[FormControlIndex(e.name)];
    EXPECT_EQ(std::string(c.Name), e.name);
    EXPECT_TRUE(c.Place.Left == e.place.Left && c.Place.Top == e.place.Top &&
                c.Place.Width == e.place.Width && c.Place.Height == e.place.Height)
        << e.name;
    EXPECT_EQ(std::string(c.Text), e.text) << e.name;
    EXPECT_EQ(c.FontHeight, e.fontHeight) << e.name;
    EXPECT_EQ(c.Bold, e.bold) << e.name;
  }
}

TEST(Form1Description, ControlsFitTheClientAreaAndFocusAndClicksAreConsistent) {
  std::set<std::string> names;
  std::set<std::int32_t> tabOrders;
  for (const TControlDescription& control : kForm1.Controls) {
    EXPECT_TRUE(names.insert(control.Name).second) << control.Name << " twice";
    const TControlPlace& p = control.Place;
    EXPECT_TRUE(p.Left >= 0 && p.Top >= 0 && p.Width > 0 && p.Height > 0 &&
                p.Left + p.Width <= kForm1.ClientWidth && p.Top + p.Height <= kForm1.ClientHeight)
        << control.Name << " leaves the client area";
    // Labels take no focus; every other control has its own place in the tab order.
    EXPECT_EQ(control.TabOrder < 0, control.Kind == TControlKind::Label) << control.Name;
    if (control.TabOrder >= 0) {
      EXPECT_TRUE(tabOrders.insert(control.TabOrder).second) << control.Name;
    }
    // Exactly the buttons run a handler.
    EXPECT_EQ(control.OnClick != TClickHandler::None, control.Kind == TControlKind::Button)
        << control.Name;
  }
  // The tab order is 0, 1, 2, … without a gap.
  EXPECT_EQ(*tabOrders.rbegin() + 1, static_cast<std::int32_t>(tabOrders.size()));
  EXPECT_EQ(FormControlIndex("edSrc"), 2u);
  EXPECT_EQ(FormControlIndex("btExec"), kForm1.Controls.size() - 1);
}

TEST(CentredPosition, HalvesTheSpareRoomTowardZeroAndNeverGoesBeforeTheEdge) {
  struct TCase {
    std::int32_t screenWidth, screenHeight, outerWidth, outerHeight;
    TScreenPoint expected;
  };
  for (const TCase& c : {
           TCase{1920, 1080, 520, 197, {700, 441}},
           TCase{1920, 1080, 521, 198, {699, 441}},  // odd spare room rounds down
           TCase{400, 100, 520, 197, {0, 0}},        // larger than the screen
           TCase{520, 197, 520, 197, {0, 0}},
       }) {
    EXPECT_EQ(CentredPosition(c.screenWidth, c.screenHeight, c.outerWidth, c.outerHeight),
              c.expected);
  }
}

}  // namespace
}  // namespace popuran
