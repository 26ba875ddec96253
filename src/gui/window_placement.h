#pragma once
// Where a stored window geometry opens on the screens there are now.
#include <QtCore/QList>
#include <QtCore/QRect>

namespace CrvDesktop {

// The window moved onto the screen it overlaps most (the first screen, the primary, when it overlaps
// none, e.g. its screen was removed) so that it lies inside that screen's available area, or starts at
// its left and top edges where it is larger; its size is kept. No screens: the window as it is.
QRect PlaceWindowOnScreens(const QRect& window, const QList<QRect>& availableAreas);

}  // namespace CrvDesktop
