/*
 * Reads, compares and saves one held picture; a failed read or save becomes a JavaScript exception
 * in the engine given at construction.
 */
#include "item_image.h"

#include <QtQml/QJSEngine>

namespace orvqmltest {

ItemImage::ItemImage(QImage image, QJSEngine* engine) : image_(std::move(image)), engine_(engine) {}

QColor ItemImage::pixel(int x, int y) const {
  if (!image_.valid(x, y)) {
    engine_->throwError(QStringLiteral("pixel %1,%2 lies outside the %3 x %4 picture")
                            .arg(x)
                            .arg(y)
                            .arg(image_.width())
                            .arg(image_.height()));
    // throwError only leaves the exception pending in the engine, so C++ still has to return
    // something here.
    return {};
  }
  return QColor::fromRgba(image_.pixel(x, y));
}

bool ItemImage::equals(ItemImage* other) const { return other && image_ == other->image_; }

void ItemImage::save(const QString& path) const {
  if (!image_.save(path)) engine_->throwError(QStringLiteral("cannot save the picture as %1").arg(path));
}

}  // namespace orvqmltest
