// placeholder_images <table> <output folder>: draws every picture the table lists.
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>

#include "placeholder_image.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts need the GUI application (offscreen platform)
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    QTextStream(stderr) << "usage: placeholder_images <table> <output folder>\n";
    return 2;
  }
  QString error;
  if (!placeholder::WriteTable(args[1], args[2], &error)) {
    QTextStream(stderr) << "placeholder_images: " << error << "\n";
    return 1;
  }
  return 0;
}
