#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/Form1.h"

namespace popuran {
namespace {

// The description both windows are built from: a fault here shows in both at once, so its
// invariants are checked where it is written.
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
