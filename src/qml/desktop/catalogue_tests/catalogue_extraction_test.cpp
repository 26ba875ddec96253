// What lupdate extracts from each module's sources against the committed Russian catalogues: every
// text has one finished entry, except the texts kept English, and nothing else is in a catalogue.
// The settings screen's labels of record fields are read from the field tables, which lupdate does
// not see.
#include <gtest/gtest.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>

#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "gui/settings.h"
#include "gui/settings_list_model.h"

namespace {

// (context, source text, comment)
using Key = std::tuple<QString, QString, QString>;

// What a message element says about its text; finished needs both a missing type attribute and a
// non-empty translation.
struct Entry {
  QString translation;
  bool finished = false;
};

// A module's committed translation file with the directories whose texts belong in it. The name
// labels failures and also names the temporary files, so it has to be unique.
struct Catalogue {
  const char* name;
  QStringList sourceDirs;  // relative to the source tree
  const char* tsFile;
  bool fieldLabels = false;  // with the labels of the shown record fields
};

const Catalogue kCatalogues[] = {
    {"desktop", {"src/qml/desktop/qml", "src/gui"}, "src/qml/desktop/translations/ru_RU.ts", true},
    {"common", {"src/qml/common/qml", "src/uicommon"}, "src/qml/common/translations/ru_RU.ts"},
    {"logview", {"src/qml/logview/qml"}, "src/qml/logview/translations/ru_RU.ts"},
};

// The settings screen's rows show these labels, translated in its own context.
std::set<Key> FieldLabels() {
  std::set<Key> keys;
  // Reading the labels from the model itself means that a new settings row is checked without a
  // change here.
  CrvDesktop::Ui::Settings settings;
  const auto* rows = settings.rows();
  for (int i = 0; i < rows->rowCount(); ++i) {
    const QString label = rows->data(rows->index(i), CrvDesktop::Ui::SettingsListModel::LabelRole).toString();
    // The key has the same shape as one read from a translation file without a comment element, so
    // both can meet in one set. Rows that share a label give one key.
    if (!label.isEmpty()) keys.insert({QStringLiteral("SettingsWindowArea"), label, QString()});
  }
  return keys;
}

// The enum display texts that show in English in every language.
const char* const kEnglishEnumTexts[] = {"10",
                                         "100",
                                         "120",
                                         "2.5",
                                         "20",
                                         "40",
                                         "5",
                                         "60",
                                         "80",
                                         "Abonent enabled DB logging",
                                         "AES",
                                         "Analog",
                                         "Bez2",
                                         "Bez3",
                                         "Bez3f",
                                         "Bez6 (Recommended)",
                                         "Blackman",
                                         "BlackmanHarris",
                                         "BlackmanNuttall",
                                         "ByPass",
                                         "Bypass",
                                         "Channels",
                                         "Chb44",
                                         "Classic",
                                         "Compressed (Opus)",
                                         "Compressed (PCM)",
                                         "ConnectSent",
                                         "CorvaneGateway",
                                         "Custom PCM",
                                         "Dante",
                                         "Dante_Ex",
                                         "Direct3D11",
                                         "Direct3D12",
                                         "Dirichlet",
                                         "Fixation OFF",
                                         "Fixation ON",
                                         "FlatTop",
                                         "GPI",
                                         "GPO",
                                         "Hamming",
                                         "Hanning",
                                         "HttpStreamer",
                                         "ImmediateGainUpdate",
                                         "InGroupDestination",
                                         "InGroupExternal",
                                         "InGroupMaster",
                                         "InGroupOut",
                                         "InGroupSource",
                                         "Join",
                                         "Lanczos",
                                         "Legacy 16-bit",
                                         "Lg6",
                                         "Lin",
                                         "Logging",
                                         "Login doppelganger VQ5xx",
                                         "Meter",
                                         "MIC",
                                         "Mono In",
                                         "Mono In/Out",
                                         "Mono Out",
                                         "No level",
                                         "Not audit event",
                                         "NotUsed",
                                         "Nuttall",
                                         "Omnimed",
                                         "OpenGL",
                                         "Partner",
                                         "PCM Fixed 16-bit",
                                         "PCM Fixed 24-bit",
                                         "PCM Fixed 32-bit",
                                         "PCM Float 32-bit",
                                         "Redundancy",
                                         "Reject",
                                         "Router",
                                         "ShMemGateway",
                                         "Software",
                                         "Soxr",
                                         "Standalone",
                                         "Stereo In",
                                         "Stereo In/Out",
                                         "Stereo Out",
                                         "SysAudioGateway",
                                         "Transcoder",
                                         "Unit",
                                         "Unknown",
                                         "User password reset",
                                         "VoiceRecognition",
                                         "VQ-546S",
                                         "WaitConnect",
                                         "Without fixation",
                                         "ZeroCrossingGainUpdate"};

// The exception holds for a whole key, not for a bare text: "Unknown" is exempt in the enum
// context only, and the same word in another context still needs a translation.
std::set<Key> EnglishOnly() {
  std::set<Key> keys;
  for (const char* text : kEnglishEnumTexts)
    keys.insert({QStringLiteral("CorvaneCommon::Ui::EnumConvert"), QString::fromUtf8(text), QString()});
  // The leading blank is part of the text; without it the key would not match the extracted one.
  keys.insert(
      {QStringLiteral("ScreenCanvas"), QStringLiteral(" Copy slot"), QString()});  // the panel emulator's
  return keys;
}

// The slash is joined to ORV_SOURCE_DIR by literal concatenation, so the build has to define that
// macro as a quoted string.
QString SourcePath(const QString& relative) { return QStringLiteral(ORV_SOURCE_DIR "/") + relative; }

// Reads a translation file as a stream: a name element sets the context for the messages after it,
// and the end of each message stores what was gathered. Fresh lupdate output and committed files
// both go through here, which makes their keys comparable. A file that cannot be opened, broken
// XML or a repeated key is recorded as a test failure without stopping, so the returned map may be
// incomplete.
std::map<Key, Entry> ReadTs(const QString& path) {
  std::map<Key, Entry> entries;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader xml(&file);
  QString context, source, comment;
  Entry entry;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const auto name = xml.name();
      if (name == QLatin1String("name")) {
        // readElementText also consumes the closing tag, so the loop goes on with the next
        // sibling.
        context = xml.readElementText();
      } else if (name == QLatin1String("message")) {
        // The context stays, as it is given once for a group of messages. The rest must be reset:
        // a message without a comment would otherwise take over the previous one's and get a wrong
        // key.
        source.clear();
        comment.clear();
        entry = {};
      } else if (name == QLatin1String("source")) {
        source = xml.readElementText();
      } else if (name == QLatin1String("comment")) {
        comment = xml.readElementText();
      } else if (name == QLatin1String("translation")) {
        // Unfinished, vanished and obsolete entries carry a type attribute, finished ones have
        // none. The attribute has to be read before the text, because readElementText moves the
        // reader on.
        entry.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
        entry.translation = xml.readElementText();
        // An entry that is marked as done but has no text still counts as unfinished.
        entry.finished = entry.finished && !entry.translation.isEmpty();
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
      // emplace keeps the first of two equal keys and returns false for the second, which is how
      // duplicates are noticed.
      EXPECT_TRUE(entries.emplace(Key{context, source, comment}, entry).second)
          << "twice in " << path.toStdString() << ": " << context.toStdString() << " / "
          << source.toStdString();
    }
  }
  // atEnd also turns true on a parse error, so the loop ends the same way for a broken file; only
  // this check tells the two apart.
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return entries;
}

// The module's shipped sources: QML, headers (first, so lupdate knows the classes' namespaces) and
// C++ files; tests and test helpers are not shipped.
QStringList ShippedSources(const QStringList& dirs) {
  QStringList headers, others;
  for (const QString& dir : dirs) {
    QDirIterator it(SourcePath(dir), {"*.qml", "*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // The pattern matches whole folder names between slashes: a file under /authorisation_tests/
      // or /testing/ is left out, one under /testing_tools/ is kept.
      if (path.endsWith(QLatin1String("_test.cpp")) ||
          path.contains(QRegularExpression(QStringLiteral("/(testing|testdata|tests|[a-z_]+_tests)/"))))
        continue;
      (path.endsWith(QLatin1String(".h")) ? headers : others).append(path);
    }
  }
  // The order of a directory walk is not defined; sorting gives lupdate the same list on each run.
  headers.sort();
  others.sort();
  return headers + others;
}

// Runs lupdate on one module's sources and returns the keys it finds, with the field labels added
// where the catalogue asks for them. The output goes to a new file in the temporary folder:
// lupdate merges into a file that exists, so pointing it at the committed catalogue would change
// that file and mix old entries into the result.
std::set<Key> Extract(const Catalogue& catalogue, const QTemporaryDir& folder) {
  const QString list = folder.filePath(QString::fromLatin1(catalogue.name) + QStringLiteral(".lst"));
  const QString ts = folder.filePath(QString::fromLatin1(catalogue.name) + QStringLiteral(".ts"));
  QFile listFile(list);
  EXPECT_TRUE(listFile.open(QIODevice::WriteOnly));
  listFile.write(ShippedSources(catalogue.sourceDirs).join(QLatin1Char('\n')).toUtf8());
  // Closing flushes the list to disk before lupdate, a separate process, reads it.
  listFile.close();
  QStringList args{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none")};
  QDirIterator includes(SourcePath(QStringLiteral("src")), QDir::Dirs | QDir::NoDotAndDotDot);
  while (includes.hasNext()) {
    // Each folder directly under src may have public headers, which lupdate needs to resolve class
    // namespaces and so the contexts. For src/gui this adds src/gui/include, if it exists.
    const QString dir = includes.next() + QStringLiteral("/include");
    if (QDir(dir).exists()) args << QStringLiteral("-I") << dir;
  }
  // The @ makes lupdate read the source paths from the list file, which keeps the command line
  // short however many files there are.
  args << QLatin1Char('@') + list << QStringLiteral("-ts") << ts;
  QProcess lupdate;
  lupdate.start(QStringLiteral(ORV_LUPDATE), args);
  // The limit is two minutes, above QProcess's default of 30 seconds. The wait also fails when
  // lupdate could not be started.
  EXPECT_TRUE(lupdate.waitForFinished(120000));
  EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
  std::set<Key> keys = catalogue.fieldLabels ? FieldLabels() : std::set<Key>();
  // Only the keys matter here, as a fresh file has no translations yet. A label that lupdate finds
  // too is merged by the set.
  for (const auto& [key, entry] : ReadTs(ts)) keys.insert(key);
  return keys;
}

// Makes a key readable in failure messages. The quotes show blanks at the edges of a text, as in
// ScreenCanvas / " Copy slot"; the comment follows in brackets only when there is one.
std::string Show(const Key& key) {
  const auto& [context, source, comment] = key;
  return (context + QStringLiteral(" / \"") + source + QStringLiteral("\"") +
          (comment.isEmpty() ? QString() : QStringLiteral(" (") + comment + QStringLiteral(")")))
      .toStdString();
}

// Compares both ways for each module: an extracted key must have a finished entry unless it is
// kept English, and a committed key must have been extracted. Most checks are non-fatal, so one
// run lists all the differences instead of the first.
TEST(TranslationCatalogues, EveryExtractedTextHasAFinishedEntryAndNothingElseIsThere) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::set<Key> englishOnly = EnglishOnly();
  // Filled across all the modules and compared after the loop, because a text kept English only
  // has to turn up in one of them.
  std::set<Key> extractedEnglish;
  // Maps each context to the first catalogue that has it, to find a context that is spread over
  // two catalogues.
  std::map<QString, std::string> contextOwner;
  for (const Catalogue& catalogue : kCatalogues) {
    SCOPED_TRACE(catalogue.name);
    const std::set<Key> extracted = Extract(catalogue, folder);
    const std::map<Key, Entry> committed = ReadTs(SourcePath(QString::fromLatin1(catalogue.tsFile)));
    // Without this stop, an empty extraction and an empty catalogue would agree and the test would
    // pass with nothing checked.
    ASSERT_FALSE(extracted.empty());
    size_t expected = 0;
    for (const Key& key : extracted) {
      if (englishOnly.count(key)) {
        extractedEnglish.insert(key);
        EXPECT_EQ(committed.count(key), 0u) << "kept English, yet in the catalogue: " << Show(key);
        continue;
      }
      // Reached only by keys that need a translation: of 100 extracted keys with 4 kept English,
      // the catalogue must hold 96.
      ++expected;
      const auto it = committed.find(key);
      if (it == committed.end())
        ADD_FAILURE() << "no entry: " << Show(key);
      else
        EXPECT_TRUE(it->second.finished) << "unfinished: " << Show(key);
    }
    for (const auto& [key, entry] : committed) {
      EXPECT_EQ(extracted.count(key), 1u) << "not in the sources: " << Show(key);
      // For a known context emplace changes nothing and returns the stored owner with fresh false.
      // Further keys of the same catalogue then pass by the name comparison, while those of
      // another catalogue fail.
      const auto [owner, fresh] = contextOwner.emplace(std::get<0>(key), catalogue.name);
      EXPECT_TRUE(fresh || owner->second == catalogue.name)
          << std::get<0>(key).toStdString() << " in " << owner->second << " and " << catalogue.name;
    }
    // The catalogue holds exactly what lupdate extracts, less the texts kept English.
    EXPECT_EQ(committed.size(), expected);
  }
  // Every text kept English is still in the sources: the list is not stale.
  EXPECT_EQ(extractedEnglish.size(), englishOnly.size());
}

// Blanks and placeholders of every entry match its source text (texts are joined or filled in).
TEST(TranslationCatalogues, TranslationsKeepBlanksAndPlaceholders) {
  // Matches numbered placeholders such as %1 or %12; forms such as %n or %L1 are not matched and
  // so not compared.
  const QRegularExpression placeholder(QStringLiteral("%\\d+"));
  auto placeholders = [&](const QString& text) {
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) found << it.next().captured();
    // Sorted, so a translation may change the order: "%2 of %1" matches "%1 of %2", while a
    // dropped or repeated placeholder still differs.
    found.sort();
    return found;
  };
  // Leading and trailing blank counts.
  auto blanks = [](const QString& text) {
    // The trailing count stops where the leading one ended, so a text of two blanks gives 2 and 0
    // and no blank is counted twice. The text " a  " gives 1 and 2.
    qsizetype lead = 0, trail = 0;
    while (lead < text.size() && text[lead].isSpace()) ++lead;
    while (trail < text.size() - lead && text[text.size() - 1 - trail].isSpace()) ++trail;
    return std::pair{lead, trail};
  };
  for (const Catalogue& catalogue : kCatalogues) {
    // Entries are checked whether finished or not, so an empty translation fails here too when its
    // source has placeholders or blanks at its edges.
    for (const auto& [key, entry] : ReadTs(SourcePath(QString::fromLatin1(catalogue.tsFile)))) {
      const QString& source = std::get<1>(key);
      const QString& translation = entry.translation;
      EXPECT_EQ(placeholders(translation), placeholders(source)) << Show(key);
      EXPECT_EQ(blanks(translation), blanks(source)) << Show(key);
    }
  }
}

}  // namespace
