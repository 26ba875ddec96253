/*
 * Tests the logger with real logs whose settings lie in a temporary folder, and with sniffers fed
 * by hand. Live records reach the model through a queued call, so the tests run the event loop
 * until the expected rows appear. Records buffered before init are there as soon as init returns.
 */
#include "uicommon/ui_debug_logger.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "uicommon/ui_debug_log_sniffer.h"
#include "uicommon_testing/gui_test_app.h"
#include "uicommon_testing/temp_debug_log.h"

namespace {

using QtCommon::UiDebugLogger;
using QtCommon::UiDebugLogSniffer;
using testing_support::ProcessEventsUntil;
using testing_support::TempDebugLog;

class UiDebugLoggerTest : public ::testing::Test {
 protected:
  // Queued calls and the clipboard need an application; calls after the first get the same one.
  void SetUp() override { testing_support::EnsureGuiApplication(); }

  static QStringList Rows(const QAbstractItemModel* model) {
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) rows.append(model->index(r, 0).data().toString());
    return rows;
  }
  static IDebugLog::LogItem Item(const std::wstring& text) {
    IDebugLog::LogItem item;
    item.text = text;
    item.threadId = 0xab;
    return item;
  }
  // A logger showing the given texts, fed through a sniffer that belongs to no log.
  static std::unique_ptr<UiDebugLogger> LoggerWith(const QStringList& texts, UiDebugLogSniffer** feed = nullptr) {
    auto logger = std::make_unique<UiDebugLogger>(nullptr);
    auto sniffer = std::make_unique<UiDebugLogSniffer>(nullptr);
    // With buffering on, the texts go in through the deque that init takes over, so no event loop
    // is needed to see them.
    sniffer->SetBuffering(true);
    for (const QString& t : texts) sniffer->OnLogItem(Item(t.toStdWString()));
    // Taken before the sniffer is moved into the logger, which owns it from then on; the pointer
    // must not be used after the logger is gone.
    if (feed) *feed = sniffer.get();
    logger->init(std::move(sniffer));
    return logger;
  }
};

TEST_F(UiDebugLoggerTest, RecordsBeforeInitShowInOrderWithTimeAndThreadAndNoneTwice) {
  TempDebugLog temp(R"("LoggingLevel":5)");
  auto sniffer = std::make_unique<UiDebugLogSniffer>(temp.log());
  sniffer->SetBuffering(true);
  UiDebugLogSniffer* raw = sniffer.get();
  auto writer = [&](int t) {
    for (int i = 0; i < 250; ++i) temp.log()->Write(L"t" + std::to_wstring(t) + L" " + std::to_wstring(i), 5);
  };
  std::thread a(writer, 0), b(writer, 1);
  a.join();
  b.join();
  temp.log()->WriteAlways(L"last before init");
  const QRegularExpression form(
      QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} @ [0-9a-f]{8} @ (.*)\r\n$"));
  // The log hands records over on its writer thread: wait for the last one.
  UiDebugLogger logger(temp.log());
  // 250 lines from each of two writers plus the last one make 501; the comparison is >= so that
  // additional records do no harm.
  ASSERT_TRUE(ProcessEventsUntil([&] {
    auto copy = raw->BufferedCount();
    return copy >= 501;
  }));
  logger.init(std::move(sniffer));
  std::map<int, int> next;
  int shown = 0;
  for (const QString& row : Rows(logger.debugLogFilterModel())) {
    auto m = form.match(row);
    ASSERT_TRUE(m.hasMatch()) << row.toStdString();
    const QStringList parts = m.captured(1).split(u' ');
    // Only lines such as "t0 17" are counted; "last before init" splits into three parts and is
    // skipped.
    if (parts.size() != 2 || !parts[0].startsWith(u't')) continue;
    const int t = parts[0].mid(1).toInt();
    // The two threads may interleave in any way, so order is checked per thread: each one's
    // numbers must run from 0 to 249 without a gap or repeat.
    EXPECT_EQ(parts[1].toInt(), next[t]++) << "thread " << t;
    ++shown;
  }
  EXPECT_EQ(shown, 500);
  EXPECT_EQ(next[0], 250);
  EXPECT_EQ(next[1], 250);

  const int before = logger.lineCount();
  temp.log()->WriteAlways(L"first live line");
  ASSERT_TRUE(ProcessEventsUntil([&] { return logger.lineCount() > before; }));
  EXPECT_TRUE(Rows(logger.debugLogFilterModel()).last().endsWith(QStringLiteral(" @ first live line\r\n")));
  // This line came through the buffer and must not come a second time through live delivery.
  EXPECT_EQ(Rows(logger.debugLogFilterModel()).filter(QStringLiteral("last before init")).size(), 1);
}

TEST_F(UiDebugLoggerTest, KeepsTheNewestTenThousandRows) {
  QStringList texts;
  for (int i = 0; i < UiDebugLogger::kMaxRows; ++i) texts.append(QStringLiteral("row %1").arg(i));
  UiDebugLogSniffer* feed = nullptr;
  auto logger = LoggerWith(texts, &feed);
  ASSERT_EQ(logger->lineCount(), UiDebugLogger::kMaxRows);
  // The model is exactly full, so this line pushes out "row 0" and "row 1" becomes the first.
  feed->OnLogItem(Item(L"one more"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return Rows(logger->debugLogFilterModel()).last().contains("one more"); }));
  const QStringList rows = Rows(logger->debugLogFilterModel());
  EXPECT_EQ(rows.size(), UiDebugLogger::kMaxRows);
  EXPECT_TRUE(rows.first().endsWith(QStringLiteral(" @ row 1\r\n")));
  // A burst larger than the cap leaves only its own newest lines.
  for (int i = 0; i < UiDebugLogger::kMaxRows + 50; ++i) feed->OnLogItem(Item(L"burst " + std::to_wstring(i)));
  ASSERT_TRUE(ProcessEventsUntil([&] { return Rows(logger->debugLogFilterModel()).last().contains("burst 10049"); }));
  EXPECT_EQ(logger->lineCount(), UiDebugLogger::kMaxRows);
  EXPECT_TRUE(Rows(logger->debugLogFilterModel()).first().endsWith(QStringLiteral(" @ burst 50\r\n")));
}

TEST_F(UiDebugLoggerTest, FilterAndClipboardCopies) {
  auto logger = LoggerWith({"alpha 1", "beta", "alpha 2", "Alpha 3", "ALPHA 4"});
  QSignalSpy filterChanged(logger.get(), &UiDebugLogger::debugLogFilterStringChanged);
  logger->setDebugLogFilterString(QStringLiteral("alpha"));
  // The repeated value must not emit the signal again, hence a count of one.
  logger->setDebugLogFilterString(QStringLiteral("alpha"));
  EXPECT_EQ(filterChanged.count(), 1);
  // Matching ignores case, so only "beta" is hidden.
  ASSERT_EQ(logger->debugLogFilterModel()->rowCount(), 4);

  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("untouched"));
  // The -5 is clamped to 0 and row 2 is included. Rows are counted after filtering: row 2 is
  // "Alpha 3" here, but "alpha 2" in the full list.
  logger->copyDebugLogRecordsToClipboard(-5, 2);
  const QStringList shown = Rows(logger->debugLogFilterModel());
  // Each row keeps its CR LF and gains the joining LF.
  EXPECT_EQ(clipboard->text(), shown[0] + "\n" + shown[1] + "\n" + shown[2]);
  EXPECT_TRUE(shown[2].endsWith(QStringLiteral(" @ Alpha 3\r\n")));

  struct Range {
    int from, to;
    int lines;  // -1: nothing copied
  };
  // Of four shown rows, 3 to 1 is reversed, 4 to 9 starts past the end and -3 to -1 ends before
  // row 0, so these copy nothing. 2 to 100 is cut to rows 2 and 3, and INT_MAX checks that the
  // inclusive end does not overflow.
  for (Range r : {Range{3, 1, -1}, Range{2, 100, 2}, Range{4, 9, -1}, Range{-3, -1, -1}, Range{0, INT_MAX, 4}}) {
    clipboard->setText(QStringLiteral("untouched"));
    logger->copyDebugLogRecordsToClipboard(r.from, r.to);
    // Each row ends in CR LF while the joiner is a bare LF, so the number of CR LF pairs is the
    // number of rows copied.
    if (r.lines < 0)
      EXPECT_EQ(clipboard->text(), QStringLiteral("untouched")) << r.from << ".." << r.to;
    else
      EXPECT_EQ(clipboard->text().count(QStringLiteral("\r\n")), r.lines) << r.from << ".." << r.to;
  }

  // Copying everything ignores the filter that is still set, so the hidden "beta" is among the
  // five lines.
  logger->copyDebugAllLogRecordsToClipboard();
  EXPECT_EQ(clipboard->text().count(QStringLiteral("\r\n")), 5);
  EXPECT_TRUE(clipboard->text().contains(QStringLiteral("beta\r\n")));

  logger->clearDebugLogRecords();
  EXPECT_EQ(logger->lineCount(), 0);
  clipboard->setText(QStringLiteral("untouched"));
  // With no rows left the clipboard must keep its text rather than be emptied.
  logger->copyDebugAllLogRecordsToClipboard();
  EXPECT_EQ(clipboard->text(), QStringLiteral("untouched"));
}

TEST_F(UiDebugLoggerTest, LevelAndStatesAreWrittenToTheSettingsFileWithItsOtherItems) {
  TempDebugLog temp(
      R"("LoggingLevel":3,"LogStates":[{"Audio":true},{"A":true,"B":false},{"":true},{"Num":1},{"Off":null}])");
  UiDebugLogger logger(temp.log());
  ASSERT_TRUE(logger.canEditDebugLogSettings());
  EXPECT_EQ(logger.getDebugLogLevel(), 3);
  const QVariantList states = logger.getDebugLogStates();
  // Of the five elements only Audio and Off hold a single named literal. The others have two
  // members, an empty name or a number.
  ASSERT_EQ(states.size(), 2);
  EXPECT_EQ(states[0].toMap().value("id").toString(), QStringLiteral("Audio"));
  EXPECT_TRUE(states[0].toMap().value("enabled").toBool());
  EXPECT_EQ(states[1].toMap().value("id").toString(), QStringLiteral("Off"));
  EXPECT_FALSE(states[1].toMap().value("enabled").toBool());

  logger.setDebugLogLevel(4);
  std::string text = temp.ReadSettings();
  EXPECT_NE(text.find("\"LoggingLevel\":4"), std::string::npos) << text;
  // Members the logger does not edit must still be in the rewritten file.
  EXPECT_NE(text.find("\"EntriesPerMinute\":0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"LogFolderPath\""), std::string::npos) << text;

  QVariantMap net{{"id", "Net"}, {"enabled", true}};
  QVariantMap unnamed{{"id", ""}, {"enabled", true}};
  // Only Net reaches the file. The entry with an empty id and the empty map are skipped there but
  // kept in memory, which gives the size of 3 below.
  logger.setDebugLogStates({net, unnamed, QVariantMap{}});
  text = temp.ReadSettings();
  EXPECT_NE(text.find(R"("LogStates":[{"Net":true}])"), std::string::npos) << text;
  // Both setters edit the same kept document, so the level written earlier is still there.
  EXPECT_NE(text.find("\"LoggingLevel\":4"), std::string::npos) << text;
  EXPECT_EQ(logger.getDebugLogStates().size(), 3);
}

TEST_F(UiDebugLoggerTest, WithoutASettingsFileTheValuesChangeOnlyInMemory) {
  TempDebugLog temp;
  // Removed after the log was created but before the logger is, so the logger's constructor finds
  // nothing to parse.
  std::filesystem::remove(temp.folder().File(temp.SettingsFileName()));
  UiDebugLogger logger(temp.log());
  EXPECT_FALSE(logger.canEditDebugLogSettings());
  EXPECT_EQ(logger.getDebugLogLevel(), 2);
  EXPECT_TRUE(logger.getDebugLogStates().isEmpty());
  logger.setDebugLogLevel(5);
  EXPECT_EQ(logger.getDebugLogLevel(), 5);
  // Changing the level must not create the file anew.
  EXPECT_FALSE(std::filesystem::exists(temp.folder().File(temp.SettingsFileName())));

  // This parses as JSON, but a top-level array has no named members to set, so editing stays off.
  temp.folder().Write(temp.SettingsFileName(), "[1,2]");
  UiDebugLogger notAnObject(temp.log());
  EXPECT_FALSE(notAnObject.canEditDebugLogSettings());
}

TEST_F(UiDebugLoggerTest, ListsTheQueriedStreamIdsInOrder) {
  TempDebugLog temp;
  // Asking for a stream's state makes its id known to the log. Zeta is asked for first, so a list
  // in order of asking would fail the check below.
  temp.log()->GetLogStreamState(L"Zeta");
  temp.log()->GetLogStreamState(L"Alpha");
  UiDebugLogger logger(temp.log());
  const QStringList ids = logger.getAllDebugLogStreamIds();
  ASSERT_GE(ids.indexOf("Zeta"), 0);
  EXPECT_LT(ids.indexOf("Alpha"), ids.indexOf("Zeta"));
}

TEST_F(UiDebugLoggerTest, ALineLoggedFromAModelHandlerIsQueuedNotReentered) {
  DebugLogParams params;
  // A synchronous log calls the sniffer inside WriteAlways, here on the GUI thread, so a direct
  // call into the model would re-enter it from the rowsInserted handler.
  params.synchronous = true;
  params.writeToDisk = false;
  params.loggingLevel = 5;
  auto log = CreateDebugLog(params, L"/nonexistent-app-folder");
  auto sniffer = std::make_unique<UiDebugLogSniffer>(log);
  UiDebugLogger logger(log);
  logger.init(std::move(sniffer));
  int handled = 0;
  QObject::connect(logger.debugLogFilterModel(), &QAbstractItemModel::rowsInserted, [&] {
    // Only the first insertion logs; otherwise every new row would cause another without end.
    if (handled++ == 0) log->WriteAlways(L"from the handler");
  });
  log->WriteAlways(L"first");
  EXPECT_EQ(logger.lineCount(), 0);  // queued even on the GUI thread
  // The first drain clears its flag before it inserts rows, so the handler's line can queue a
  // second drain, which brings the second row.
  ASSERT_TRUE(ProcessEventsUntil([&] { return logger.lineCount() == 2; }));
  EXPECT_TRUE(Rows(logger.debugLogFilterModel()).last().endsWith(QStringLiteral("from the handler\r\n")));
}

TEST_F(UiDebugLoggerTest, DestroyedWithLinesStillQueued) {
  TempDebugLog temp;
  {
    auto sniffer = std::make_unique<UiDebugLogSniffer>(temp.log());
    UiDebugLogger logger(temp.log());
    logger.init(std::move(sniffer));
    // No events run in this scope, so drains queued by these lines are still waiting when the
    // logger is destroyed.
    for (int i = 0; i < 200; ++i) temp.log()->WriteAlways(L"pending " + std::to_wstring(i));
  }
  temp.log()->WriteAlways(L"after the view");
  // Qt discards calls queued to an object when it is destroyed, so no drain may reach the logger
  // here.
  QCoreApplication::processEvents();
  temp.log()->Shutdown();
  // Getting this far without a crash or a hang is the result being tested.
  SUCCEED();
}

}  // namespace
