#pragma once
// One flat style for the pictures that the QML modules name but the project does not supply: a
// rounded square (or a bar for wide pictures) in the line's colour with the glyph on it, or, for an
// icon that a control tints, the glyph alone in the colour on a transparent ground. The state at the
// end of the name picks the colour: ON green, OFF grey, Hover lighter, Disabled faded.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <optional>
#include <vector>

namespace placeholder {

struct Entry {
  QString name;  // file name, with subfolders and extension (.png or .ico)
  int width = 0;
  int height = 0;
  QString glyph;
  QColor colour;
  bool doubleDensity = false;  // also name@2x.png at twice the size
  bool glyphOnly = false;      // no ground: a control tints the picture, and only the glyph may take it
};

// A table line: name width height glyph colour [2x] [glyph]; '#' starts a comment. Empty on a bad
// line (an unknown flag included).
std::optional<Entry> ParseLine(const QString& line, QString* error);

// The colour after the state suffix of the name (before the extension) is applied.
QColor StateColour(const QString& name, const QColor& base);

QImage Draw(const Entry& entry, int scale);

// An .ico file holding one PNG picture.
QByteArray IcoFromPng(const QByteArray& png, int width, int height);

// Writes every picture of the table into outDir; false (with the reason) on the first failure.
bool WriteTable(const QString& tablePath, const QString& outDir, QString* error);

}  // namespace placeholder
