/*
 * Checks the common QML module from the outside and the placeholder pictures pixel by pixel. The
 * module tests look up compiled units, load small QML snippets in a fresh engine, and compare the
 * emulator's types and the picture table with the files and resources they describe. The
 * placeholder tests parse table lines, draw them and examine the result. Each test calls
 * EnsureGuiApplication first, before it touches engines, images or fonts.
 */
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlprivate.h>

#include <memory>
#include <utility>

#include "placeholder_image.h"
#include "uicommon/enum_convert.h"
#include "uicommon_testing/gui_test_app.h"

// The engine's own lookup of compiled units (exported by QtQml, declared in its private headers,
// which Debian does not ship): the same call the type loader makes for every QML file.
class QQmlMetaType {
 public:
  enum class CachedUnitLookupError { NoError, NoUnitFound, VersionMismatch, NotFullyTyped };
  // The linker finds this by its mangled name, which holds the class, the method and the parameter
  // types. The return type and the enum's values are not part of it, so a mismatch there would go
  // unnoticed.
  static const QQmlPrivate::CachedQmlUnit* findCachedCompilationUnit(const QUrl& uri, CachedUnitLookupError* status);
};

namespace {

// The status is dropped: callers only learn whether a unit was found, not why it was not.
const QQmlPrivate::CachedQmlUnit* Lookup(const char* url) {
  QQmlMetaType::CachedUnitLookupError status{};
  return QQmlMetaType::findCachedCompilationUnit(QUrl(QString::fromLatin1(url)), &status);
}

TEST(CommonQmlModule, CompiledUnitIsFoundForEveryQrcSpellingAndNotForAFile) {
  testing_support::EnsureGuiApplication();
  const auto* unit = Lookup("qrc:/qt/qml/corvane_common/gui/qml/emu_vq5xx/Style.qml");
  ASSERT_NE(unit, nullptr);
  // Equal pointers show that the spellings lead to the very same unit. The three slashes and the
  // components/../ detour both come down to the first path.
  EXPECT_EQ(Lookup("qrc:///qt/qml/corvane_common/gui/qml/emu_vq5xx/Style.qml"), unit);
  EXPECT_EQ(Lookup("qrc:/qt/qml/corvane_common/gui/qml/components/../emu_vq5xx/Style.qml"), unit);
  // No unit is expected for a file URL, for a resource that is not QML, or for a name that differs
  // only in case.
  EXPECT_EQ(Lookup("file:///qt/qml/corvane_common/gui/qml/emu_vq5xx/Style.qml"), nullptr);
  EXPECT_EQ(Lookup("qrc:/qt/qml/corvane_common/gui/qml/resources/images/Logo.png"), nullptr);
  EXPECT_EQ(Lookup("qrc:/qt/qml/corvane_common/gui/qml/emu_vq5xx/style.qml"), nullptr);
}

// This program links the module's static plugin and never calls qml_register_types_corvane_common_gui.
TEST(CommonQmlModule, LoadsInAStaticProgramWithoutARegistrationCall) {
  testing_support::EnsureGuiApplication();
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  QQmlComponent c(&engine);
  // One object reads an enum value, a property of Style and the EnumConvert singleton, so a single
  // load tries three kinds of registration.
  c.setData(
      "import QtQuick\nimport corvane_common.gui as CrvCommonUi\n"
      "QtObject { property int online: CrvCommonUi.Enums.SipStatus.Online\n"
      "  property color bg: CrvCommonUi.Style.backgroundColor\n"
      "  property var convert: CrvCommonUi.EnumConvert }\n",
      QUrl(QStringLiteral("qrc:/probe.qml")));
  std::unique_ptr<QObject> o(c.create());
  // A failed import or a syntax error leaves no object, and the component then holds the reason.
  ASSERT_TRUE(o) << c.errorString().toStdString();
  EXPECT_EQ(o->property("online").toInt(), 3);
  EXPECT_EQ(o->property("bg").value<QColor>(), QColor(QStringLiteral("#EEEEEE")));
  // The engine's EnumConvert is its own instance, not the process-wide one.
  auto* qmlConvert = o->property("convert").value<QObject*>();
  ASSERT_NE(qmlConvert, nullptr);
  EXPECT_NE(qmlConvert, static_cast<const QObject*>(&CorvaneCommon::Ui::globalEnumConvert()));
  // The std::string makes this a comparison of text; two char pointers would be compared by
  // address.
  EXPECT_EQ(qmlConvert->metaObject()->className(), std::string("CorvaneCommon::Ui::EnumConvert"));
}

// The device-panel emulator's files: each one a type of version 1.0 named after its file.
constexpr const char* kEmulatorTypes[] = {
    "BaseArea", "CommonRect", "Circle", "CommonButton", "IconButton", "CommonCheckbox", "SettingTextField",
    "SettingComboBox", "CommonLabel", "ButtonControl", "VolumeControl", "EncoderControl", "JoystickUpperSegment",
    "JoystickRightSegment", "JoystickBottomSegment", "JoystickLeftSegment", "JoystickButton", "JoystickControl",
    "Joystick", "JoystickMenu", "LegacyJoystick", "ScreenCanvas", "ControlScreen", "ButtonControlScreen",
    "ControllessScreen", "ControllessScreenVq534", "ControllessArea", "CommonBoard", "DectControl",
    "Vq550Area", "Vq570Area", "Vq570TArea", "Vq562Area", "Vq542Area", "Vq554Area", "Vq538Area", "Vq546Area",
    "Vq540Area", "Vq532Area", "Vq533PArea", "Vq533Area", "Vq534Area", "Vq537Area"};

// Works in both directions: every listed name must compile as a type and have a cached unit, and
// the folder must hold no QML file that the list lacks.
TEST(CommonQmlModule, ListsEveryEmulatorFileAsAType) {
  testing_support::EnsureGuiApplication();
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  QStringList expected;
  for (const char* name : kEmulatorTypes) {
    expected << QString::fromLatin1(name) + QStringLiteral(".qml");
    // An inner component is compiled but never created, so required properties need no values.
    QQmlComponent c(&engine);
    // For "Circle" the snippet contains M.Circle {}. The type name is still resolved when the
    // snippet compiles, so an unknown one fails although nothing of it is created.
    c.setData(QByteArray("import QtQuick\nimport corvane_common.gui 1.0 as M\n"
                         "QtObject { property Component c: Component { M.") + name + " {} } }\n",
              QUrl(QStringLiteral("qrc:/probe.qml")));
    std::unique_ptr<QObject> o(c.create());
    // EXPECT rather than ASSERT, so that one run names all the missing types.
    EXPECT_TRUE(o) << name << ": " << c.errorString().toStdString();
    const QByteArray url = QByteArray("qrc:/qt/qml/corvane_common/gui/qml/emu_vq5xx/") + name + ".qml";
    EXPECT_NE(Lookup(url.constData()), nullptr) << name;
  }
  // Deleting a file together with its entry would still leave the two lists below equal; the fixed
  // count catches that.
  EXPECT_EQ(expected.size(), 43);
  QStringList files = QDir(QStringLiteral(ORV_EMU_QML_DIR)).entryList({QStringLiteral("*.qml")}, QDir::Files);
  // Style is a singleton and cannot be written as M.Style {}, so the list above leaves it out.
  files.removeOne(QStringLiteral("Style.qml"));
  // The list is grouped by topic and the folder has its own order, so both are sorted alike before
  // they are compared.
  expected.sort();
  files.sort();
  EXPECT_EQ(files, expected);
}

TEST(CommonQmlModule, EveryPictureOfTheTableIsInTheResourcesAtItsSize) {
  testing_support::EnsureGuiApplication();
  QFile table(QStringLiteral(ORV_IMAGES_TABLE));
  ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&table);
  int pictures = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    QString error;
    auto entry = placeholder::ParseLine(line, &error);
    // Stops at the first bad line, because entry is dereferenced right after.
    ASSERT_TRUE(entry) << error.toStdString();
    const QImage img(QStringLiteral(":/qt/qml/corvane_common/gui/qml/resources/images/") + entry->name);
    // A picture that is not in the resources loads as a null image of size 0 by 0, so this check
    // finds missing files as well as wrong sizes.
    EXPECT_EQ(img.size(), QSize(entry->width, entry->height)) << entry->name.toStdString();
    ++pictures;
  }
  // Without the count a table with no entries would pass.
  EXPECT_EQ(pictures, 19);
}

TEST(PlaceholderImages, StateSuffixPicksTheColourAndIcoFilesLoad) {
  testing_support::EnsureGuiApplication();
  const QColor base(0x20, 0x40, 0x60);
  struct Case {
    const char* name;
    QColor expect;
  };
  const QColor green(0x3A, 0xB5, 0x00), grey(0x8B, 0x8B, 0x8B);
  QColor faded = green;
  faded.setAlphaF(0.4f);
  // On or ON gives green, Off or OFF grey, and a name without a suffix keeps the base colour.
  // Hover and Disabled then work on that result: ListenONHover is the green made lighter, not the
  // base, and OnDisabled is the green at alpha 0.4.
  const Case cases[] = {{"Audio64x64On.png", green},        {"56x56ListenON.png", green},
                        {"Network32x32Off.png", grey},      {"56x56TalkOFF.png", grey},
                        {"56x56MuteHover.png", base.lighter(130)}, {"56x56ListenONHover.png", green.lighter(130)},
                        {"36x36CallDisabled.png", [] { QColor c(0x20, 0x40, 0x60); c.setAlphaF(0.4f); return c; }()},
                        {"Logo.png", base},                 {"OnDisabled.png", faded}};
  for (const auto& c : cases)
    EXPECT_EQ(placeholder::StateColour(QString::fromLatin1(c.name), base), c.expect) << c.name;

  QString error;
  auto bad = placeholder::ParseLine(QStringLiteral("../x.png 10 10 a #fff"), &error);
  EXPECT_FALSE(bad);
  auto entry = placeholder::ParseLine(QStringLiteral("corvane-abonent.ico 32 32 C #0078D7"), &error);
  ASSERT_TRUE(entry);
  QByteArray png;
  {
    // The buffer writes into png and is gone at the end of this block, before the bytes are used.
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(placeholder::Draw(*entry, 1).save(&buf, "PNG"));
  }
  // Reading the bytes back as ICO tests the header around the PNG as well. It needs Qt's ICO image
  // plugin at run time.
  const QImage ico = QImage::fromData(placeholder::IcoFromPng(png, 32, 32), "ICO");
  EXPECT_EQ(ico.size(), QSize(32, 32));
}

// The columns of a picture that hold pixels passing ink(), as [first, last]; [-1, -1] without any.
template <typename Ink>
std::pair<int, int> InkColumns(const QImage& img, Ink ink) {
  int first = -1, last = -1;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (ink(img.pixelColor(x, y))) {
        // Columns are visited from left to right, so first is set once and last ends at the
        // rightmost match.
        if (first < 0) first = x;
        last = x;
        // One matching pixel settles the column.
        break;
      }
  return {first, last};
}

TEST(PlaceholderImages, AGlyphOfSeveralLettersStaysInsideItsPicture) {
  testing_support::EnsureGuiApplication();
  for (const char* line : {"36x36VK5XX.png 36 36 5XX #535353 2x", "36x36VK534.png 36 36 534 #535353",
                           "56x56Wide.png 56 56 WIDE #535353"}) {
    QString error;
    auto entry = placeholder::ParseLine(QString::fromUtf8(line), &error);
    ASSERT_TRUE(entry) << error.toStdString();
    for (int scale : {1, 2}) {
      const QImage img = placeholder::Draw(*entry, scale);
      // The white letters on the dark ground.
      const auto [first, last] = InkColumns(img, [](const QColor& c) { return c.lightness() > 200; });
      // With no letters drawn both values are -1, which the upper bound alone would accept.
      ASSERT_GE(first, 0) << line;
      // The margin grows with the scale: in an image 72 pixels wide at scale 2 the letters may use
      // columns 2 to 69.
      EXPECT_GE(first, scale) << line << " at " << scale << "x";
      EXPECT_LE(last, img.width() - 1 - scale) << line << " at " << scale << "x";
    }
  }
}

TEST(PlaceholderImages, AGlyphIconIsItsGlyphAloneInItsColour) {
  testing_support::EnsureGuiApplication();
  QString error;
  auto entry = placeholder::ParseLine(QStringLiteral("outline_done_black_24.png 24 24 ✓ #000000 glyph"), &error);
  ASSERT_TRUE(entry) << error.toStdString();
  EXPECT_TRUE(entry->glyphOnly);
  const QImage img = placeholder::Draw(*entry, 1);
  int inked = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // A fully transparent pixel shows no ink, so its colour values do not matter.
      if (c.alpha() == 0) continue;
      ++inked;
      // rgb() sets the top byte to opaque; the mask leaves red, green and blue.
      EXPECT_EQ(c.rgb() & 0xFFFFFF, 0u) << x << "," << y;  // black ink, whatever its coverage
    }
  EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
  // The two bounds catch a glyph that was not drawn and a ground that was filled in. In a 24 by 24
  // image 11 to 287 inked pixels pass.
  EXPECT_GT(inked, 10);
  EXPECT_LT(inked, img.width() * img.height() / 2);
  // Without the flag the same line draws the ground; an unknown flag is a bad line.
  auto grounded = placeholder::ParseLine(QStringLiteral("outline_done_black_24.png 24 24 ✓ #000000"), &error);
  ASSERT_TRUE(grounded);
  EXPECT_EQ(placeholder::Draw(*grounded, 1).pixelColor(12, 1).alpha(), 255);
  EXPECT_FALSE(placeholder::ParseLine(QStringLiteral("x.png 24 24 ✓ #000000 shiny"), &error));
}

}  // namespace
