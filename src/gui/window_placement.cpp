/*
 * Picks the area sharing the most pixels with the window and clamps the window's corner into it.
 */
#include "window_placement.h"

#include <algorithm>

namespace CrvDesktop {

namespace {

qint64 Area(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

}  // namespace

QRect PlaceWindowOnScreens(const QRect& window, const QList<QRect>& availableAreas) {
  if (availableAreas.isEmpty()) return window;
  QRect screen = availableAreas.front();
  qint64 best = 0;
  for (const QRect& area : availableAreas) {
    const qint64 overlap = Area(area.intersected(window));
    // Strictly greater, so a tie keeps the earlier screen.
    if (overlap > best) {
      best = overlap;
      screen = area;
    }
  }
  // The outer max wins when the window is too wide; right() is left + width - 1, hence the + 1.
  const int x = std::max(screen.left(), std::min(window.x(), screen.right() + 1 - window.width()));
  const int y = std::max(screen.top(), std::min(window.y(), screen.bottom() + 1 - window.height()));
  return QRect(x, y, window.width(), window.height());
}

}  // namespace CrvDesktop
