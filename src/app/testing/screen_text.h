#pragma once
// Text read back from a picture of the screen by an OCR program (tesseract), for checks that a
// window shows given words.
#include <QImage>

#include <string>
#include <vector>

namespace app_testing {

// Each non-empty line of text in the picture, top to bottom. The picture and the OCR program's
// output are kept under `folder` (named after `name`) for a failing test's artifacts.
std::vector<std::string> ReadLines(const QImage& picture, const std::string& folder, const std::string& name);

// Pictures stacked top to bottom on the background colour of the first one's corner, with a gap,
// so that one OCR run reads them as lines.
QImage Stack(const std::vector<QImage>& pictures);

}  // namespace app_testing
