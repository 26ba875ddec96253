#include "placeholder_image.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace placeholder {

std::optional<Entry> ParseLine(const QString& line, QString* error) {
  const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  Entry e;
  bool okW = false, okH = false;
  if (f.size() >= 5) {
    e.name = f[0];
    e.width = f[1].toInt(&okW);
    e.height = f[2].toInt(&okH);
    e.glyph = f[3] == QLatin1String("-") ? QString() : f[3];
    e.colour = QColor(f[4]);
  }
  bool flagsOk = true;
  for (qsizetype i = 5; i < f.size(); ++i) {
    if (f[i] == QLatin1String("2x"))
      e.doubleDensity = true;
    else if (f[i] == QLatin1String("glyph"))
      e.glyphOnly = true;
    else
      flagsOk = false;
  }
  if (!flagsOk || !okW || !okH || e.width <= 0 || e.height <= 0 || e.width > 1024 || e.height > 1024 || !e.colour.isValid() ||
      !(e.name.endsWith(QLatin1String(".png")) || e.name.endsWith(QLatin1String(".ico"))) ||
      e.name.contains(QLatin1String("..")) || e.name.startsWith(QLatin1Char('/'))) {
    if (error) *error = QStringLiteral("bad table line: ") + line;
    return std::nullopt;
  }
  return e;
}

QColor StateColour(const QString& name, const QColor& base) {
  QString stem = QFileInfo(name).completeBaseName();
  bool hover = false, disabled = false;
  if (stem.endsWith(QLatin1String("Hover"))) {
    hover = true;
    stem.chop(5);
  }
  if (stem.endsWith(QLatin1String("Disabled"))) {
    disabled = true;
    stem.chop(8);
  }
  QColor c = base;
  if (stem.endsWith(QLatin1String("ON")) || stem.endsWith(QLatin1String("On")))
    c = QColor(0x3A, 0xB5, 0x00);
  else if (stem.endsWith(QLatin1String("OFF")) || stem.endsWith(QLatin1String("Off")))
    c = QColor(0x8B, 0x8B, 0x8B);
  if (hover) c = c.lighter(130);
  if (disabled) c.setAlphaF(0.4f);
  return c;
}

QImage Draw(const Entry& entry, int scale) {
  const int w = entry.width * scale, h = entry.height * scale;
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor colour = StateColour(entry.name, entry.colour);
  if (!entry.glyphOnly) {
    const qreal radius = std::min(w, h) * 0.2;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    p.fillPath(path, colour);
  }
  if (!entry.glyph.isEmpty()) {
    QFont font(QStringLiteral("DejaVu Sans"));
    int pixels = std::max(1, entry.glyph.size() > 2 ? int(h * 0.7) : int(std::min(w, h) * 0.7));
    // A glyph of several letters shrinks until it stands inside the picture with a margin on each side.
    const qreal room = w * 0.9;
    for (;;) {
      font.setPixelSize(pixels);
      if (pixels == 1 || QFontMetricsF(font).boundingRect(entry.glyph).width() <= room) break;
      --pixels;
    }
    p.setFont(font);
    QColor ink = colour;
    if (!entry.glyphOnly) {
      ink = colour.lightnessF() > 0.6 ? QColor(0x2A, 0x2A, 0x2A) : QColor(Qt::white);
      ink.setAlpha(colour.alpha());
    }
    p.setPen(ink);
    p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, entry.glyph);
  }
  p.end();
  return img;
}

QByteArray IcoFromPng(const QByteArray& png, int width, int height) {
  QByteArray out;
  auto u16 = [&out](int v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
  };
  auto u32 = [&out](quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  };
  u16(0);  // reserved
  u16(1);  // type: icon
  u16(1);  // one picture
  out.append(char(width >= 256 ? 0 : width));
  out.append(char(height >= 256 ? 0 : height));
  out.append(char(0));  // no palette
  out.append(char(0));
  u16(1);   // planes
  u16(32);  // bits per pixel
  u32(quint32(png.size()));
  u32(6 + 16);  // data follows the one directory entry
  out.append(png);
  return out;
}

namespace {

bool Save(const QImage& img, const QString& path, bool ico, QString* error) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  if (!img.save(&buf, "PNG")) {
    if (error) *error = QStringLiteral("cannot encode ") + path;
    return false;
  }
  QFile f(path);
  const QByteArray data = ico ? IcoFromPng(png, img.width(), img.height()) : png;
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
    if (error) *error = QStringLiteral("cannot write ") + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteTable(const QString& tablePath, const QString& outDir, QString* error) {
  QFile table(tablePath);
  if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
    if (error) *error = QStringLiteral("cannot read ") + tablePath;
    return false;
  }
  QTextStream in(&table);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    auto entry = ParseLine(line, error);
    if (!entry) return false;
    const bool ico = entry->name.endsWith(QLatin1String(".ico"));
    if (!Save(Draw(*entry, 1), outDir + QLatin1Char('/') + entry->name, ico, error)) return false;
    if (entry->doubleDensity) {
      QString name2 = entry->name;
      name2.replace(QRegularExpression(QStringLiteral("\\.png$")), QStringLiteral("@2x.png"));
      if (!Save(Draw(*entry, 2), outDir + QLatin1Char('/') + name2, false, error)) return false;
    }
  }
  return true;
}

}  // namespace placeholder
