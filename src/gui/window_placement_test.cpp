/*
 * Runs the placement over a table of windows on two fixed screens, then once with no screens at
 * all.
 */
#include "window_placement.h"

#include <gtest/gtest.h>

// Rectangles in test messages as x,y widthxheight.
static void PrintTo(const QRect& r, std::ostream* os) { *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height(); }

namespace CrvDesktop {
namespace {

// Two screens side by side, the primary on the right; the left one has a panel at its top.
const QRect kPrimary(1920, 0, 1280, 1024);
const QRect kLeft(0, 30, 1920, 1050);

// Example: the window from x 1500 to 2299 covers 420 columns of the left screen and 380 of the
// primary, so the left one is chosen and x becomes min(1500, 1919 + 1 - 800) = 1120.
TEST(WindowPlacement, TheWindowLandsWhollyOnTheScreenItOverlapsMost) {
  struct Case {
    const char* what;
    QRect window;
    QRect placed;
  };
  const Case cases[] = {
      {"inside the primary", QRect(2000, 100, 800, 600), QRect(2000, 100, 800, 600)},
      {"inside the left screen", QRect(10, 40, 800, 600), QRect(10, 40, 800, 600)},
      {"across both, mostly on the left", QRect(1500, 100, 800, 600), QRect(1120, 100, 800, 600)},
      {"across both, mostly on the primary", QRect(1800, 100, 800, 600), QRect(1920, 100, 800, 600)},
      {"under the left screen's panel", QRect(100, 0, 800, 600), QRect(100, 30, 800, 600)},
      {"beyond the primary's bottom right", QRect(3000, 900, 800, 600), QRect(2400, 424, 800, 600)},
      {"on a removed screen", QRect(-2000, 100, 800, 600), QRect(1920, 100, 800, 600)},
      {"larger than its screen", QRect(2000, 10, 1500, 1200), QRect(1920, 0, 1500, 1200)},
  };
  // The primary goes first in the list because the first entry is the fallback: the "removed
  // screen" window overlaps neither area and must land there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceWindowOnScreens(c.window, {kPrimary, kLeft}), c.placed);
  }
}

TEST(WindowPlacement, WithoutScreensTheWindowStaysWhereItWas) {
  EXPECT_EQ(PlaceWindowOnScreens(QRect(-50, 7000, 300, 200), {}), QRect(-50, 7000, 300, 200));
}

}  // namespace
}  // namespace CrvDesktop
