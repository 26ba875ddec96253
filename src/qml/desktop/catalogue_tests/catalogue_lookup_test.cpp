// The compiled catalogues, loaded from the program's resources as the GUI controller loads them.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>

#include <utility>

#include "uicommon/enum_convert.h"

namespace {

const char kDesktop[] = ":/corvane/desktop/translations/";
const char kCommon[] = ":/corvane/common/translations/";
const char kLogView[] = ":/qt_common_gui/translations/";
const char kEnum[] = "CorvaneCommon::Ui::EnumConvert";

// The fixture is built anew for each test, so each one loads the three catalogues itself and looks
// keys up in the translators directly. No application object is needed until a catalogue is
// installed.
class CatalogueLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    using Slot = std::pair<QTranslator*, const char*>;
    for (auto [translator, prefix] :
         {Slot{&desktop_, kDesktop}, Slot{&common_, kCommon}, Slot{&logView_, kLogView}}) {
      // A failed load ends SetUp here and the test body is skipped. The load can settle for a
      // shorter name such as "ru" when "ru_RU" is missing, so the next line also checks the
      // language stored in the catalogue.
      ASSERT_TRUE(translator->load(QString::fromLatin1(prefix) + QStringLiteral("ru_RU"))) << prefix;
      EXPECT_EQ(translator->language(), QStringLiteral("ru_RU"));
    }
  }

  QTranslator desktop_, common_, logView_;
};

// The translators return a null string for a key they do not find. It has no characters to test,
// so a true result also proves that the entry exists.
bool HasCyrillic(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
  return false;
}

TEST_F(CatalogueLookup, PlaceholdersStillFillIn) {
  const QString interval = desktop_.translate("CrvDesktop::Ui::ValidationNoticeTranslator",
                                              "Must be in interval between %1 and %2");
  ASSERT_TRUE(HasCyrillic(interval)) << interval.toStdString();
  // The lowest-numbered placeholder is filled first: 10 goes to %1, then 20 to %2. Had the
  // translation lost %1, 10 would land in %2 and 20 would have no place.
  const QString filled = interval.arg(10).arg(20);
  EXPECT_TRUE(filled.contains(QLatin1String("10")) && filled.contains(QLatin1String("20")))
      << filled.toStdString();
  EXPECT_LT(filled.indexOf(QLatin1String("10")), filled.indexOf(QLatin1String("20")));

  const QString ringback =
      desktop_.translate("SipCallController", "Ringback tone is played, waiting for the answer from %1");
  ASSERT_TRUE(HasCyrillic(ringback));
  EXPECT_TRUE(ringback.arg(QStringLiteral("Gate 7")).contains(QLatin1String("Gate 7")));
}

TEST_F(CatalogueLookup, JoinedTextsKeepTheirBlanks) {
  struct Case {
    const char* context;
    const char* source;
  };
  for (const Case& c :
       {Case{"SettingsWindowArea", " <hide>"}, Case{"SettingsWindowArea", " <show>"},
        Case{"SipCallPopup", "Abonent "}, Case{"AbonentCell", "Call default SIP abonent: "}}) {
    const QString source = QString::fromUtf8(c.source);
    const QString translation = desktop_.translate(c.context, c.source);
    SCOPED_TRACE(c.source);
    ASSERT_TRUE(HasCyrillic(translation)) << translation.toStdString();
    // Comparing the two answers catches a blank that was lost as well as one that was added: "
    // <hide>" needs one in front and none behind, "Abonent " the reverse.
    EXPECT_EQ(translation.startsWith(QLatin1Char(' ')), source.startsWith(QLatin1Char(' ')));
    EXPECT_EQ(translation.endsWith(QLatin1Char(' ')), source.endsWith(QLatin1Char(' ')));
    // A key missing its blank is another key: not found.
    EXPECT_TRUE(desktop_.translate(c.context, source.trimmed().toUtf8().constData()).isEmpty());
  }
}

TEST_F(CatalogueLookup, DebugLevelsKeepTheirLeadingDigit) {
  const char* const levels[] = {"0 Errors only", "1 Objects threads", "2 Connection status",
                                "3 Statistics",  "4 Process details", "5 Everything"};
  for (const char* level : levels) {
    const QString translation = common_.translate(kEnum, level);
    EXPECT_TRUE(HasCyrillic(translation)) << level;
    // The two characters taken are the digit and its blank, "0 " for the first level, so a
    // translation that drops or renumbers the digit fails.
    EXPECT_TRUE(translation.startsWith(QString::fromLatin1(level, 2))) << translation.toStdString();
  }
}

TEST_F(CatalogueLookup, TextsToldApartByTheirCommentHaveTheirOwnEntries) {
  const QString none = common_.translate(kEnum, "None");
  const QString isolatedNone = common_.translate(kEnum, "None", "IsolatedPageMode");
  EXPECT_TRUE(HasCyrillic(none));
  EXPECT_TRUE(HasCyrillic(isolatedNone));
  // A lookup with a comment falls back to the entry without one when its own is missing. Both
  // texts would then be Cyrillic but equal, so the inequality is what proves the separate entry.
  EXPECT_NE(none, isolatedNone);

  const QString disconnected = common_.translate(kEnum, "Disconnected");
  const QString notConnected = common_.translate(kEnum, "Disconnected", "Not connected");
  EXPECT_TRUE(HasCyrillic(disconnected));
  EXPECT_TRUE(HasCyrillic(notConnected));
  EXPECT_NE(disconnected, notConnected);
}

TEST_F(CatalogueLookup, KeysAreComparedCharacterByCharacter) {
  // The third letter is the Cyrillic es (U+0441) in the dialer's source text and in the key.
  EXPECT_TRUE(HasCyrillic(desktop_.translate("DialerArea", "Re\u0441ent")));
  // The Latin c looks the same on screen but makes another key, so respelling the word in only one
  // of the two places would lose the translation.
  EXPECT_TRUE(desktop_.translate("DialerArea", "Recent").isEmpty());
}

TEST_F(CatalogueLookup, WhatIsTranslatedAndWhatStaysEnglish) {
  EXPECT_TRUE(HasCyrillic(logView_.translate("DebugLogArea", "Copy all")));
  // An empty result means there is no entry; with the catalogue installed, Qt then shows the
  // source text itself.
  EXPECT_TRUE(common_.translate(kEnum, "Compressed (Opus)").isEmpty());
  EXPECT_TRUE(common_.translate(kEnum, "Not audit event").isEmpty());
  EXPECT_TRUE(common_.translate("ScreenCanvas", " Copy slot").isEmpty());
  // Names are spelt in Cyrillic letters.
  EXPECT_TRUE(HasCyrillic(common_.translate(kEnum, "VQ-533 Belt Pack")));
  EXPECT_TRUE(HasCyrillic(common_.translate("CorvaneCommon::Ui::Helper", "Corvane")));
  // Each context is looked up in its own catalogue only.
  EXPECT_TRUE(desktop_.translate(kEnum, "None").isEmpty());
  EXPECT_TRUE(common_.translate("DebugLogArea", "Copy all").isEmpty());
}

// The converter's texts come out in Russian once the common catalogue is installed, and in English after
// it is removed; the network status uses the "Not connected" entry.
TEST_F(CatalogueLookup, TheEnumConverterFollowsTheInstalledCatalogue) {
  int argc = 1;
  char name[] = "catalogue_tests";
  char* argv[] = {name, nullptr};
  // The application keeps referring to argc and argv, so they are declared before it and outlive
  // it.
  QCoreApplication app(argc, argv);
  CorvaneCommon::Ui::EnumConvert convert;
  using CorvaneCommon::Ui::IntercomNetworkStatus;
  ASSERT_TRUE(QCoreApplication::installTranslator(&common_));
  EXPECT_EQ(convert.intercomNetworkStatusToStr(IntercomNetworkStatus::NetDisconnected),
            common_.translate(kEnum, "Disconnected", "Not connected"));
  EXPECT_EQ(convert.dbgLevelToStr(CorvaneCommon::Ui::DbgLevel::Everything),
            common_.translate(kEnum, "5 Everything"));
  QCoreApplication::removeTranslator(&common_);
  // The same converter object now gives the source text, so it has to look its texts up at each
  // call and not keep them.
  EXPECT_EQ(convert.intercomNetworkStatusToStr(IntercomNetworkStatus::NetDisconnected),
            QStringLiteral("Disconnected"));
}

}  // namespace
