/*
 * Reads the text in pictures by running the tesseract program on a saved PNG. Stack joins several
 * pictures into one, which ReadLines can then take in a single run.
 */
#include "screen_text.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "spawned_program.h"

namespace app_testing {

// Empty on any failure, so callers cannot tell that from a picture without text.
std::vector<std::string> ReadLines(const QImage& picture, const std::string& folder, const std::string& name) {
  const std::string png = folder + "/" + name + ".png";
  if (!picture.save(QString::fromStdString(png))) return {};
  // One thread: a busy machine's cores are taken already, and the result is the same.
  SpawnedProgram ocr;
  const std::string base = folder + "/" + name;
  if (!ocr.Start({"tesseract", png, base, "--psm", "6"}, base + ".log", {"OMP_THREAD_LIMIT=1"}) ||
      ocr.WaitExit(std::chrono::seconds(120)) != 0)
    return {};
  std::vector<std::string> lines;
  // tesseract appends .txt to the output base by itself.
  std::ifstream text(base + ".txt");
  for (std::string line; std::getline(text, line);) {
    // A form feed ends each page; once removed, its line is empty and gets dropped below.
    line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return c == '\r' || c == '\f'; }),
               line.end());
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

QImage Stack(const std::vector<QImage>& pictures) {
  constexpr int kGap = 16;
  // Heights 100 and 50 give 16 + 116 + 66 = 198.
  int width = 0, height = kGap;
  for (const QImage& p : pictures) {
    width = std::max(width, p.width());
    height += p.height() + kGap;
  }
  QImage out(width + 2 * kGap, height, QImage::Format_RGB32);
  out.fill(pictures.empty() ? Qt::white : QColor(pictures.front().pixel(0, 0)));
  QPainter painter(&out);
  int y = kGap;
  for (const QImage& p : pictures) {
    painter.drawImage(kGap, y, p);
    y += p.height() + kGap;
  }
  return out;
}

}  // namespace app_testing
