/*
 * Checks the settings list against two small records made up here: Station, which has a field
 * table, and Listener, which has none. The fixture fills a list with the "Fixture" group of
 * Station before each test, in the order port, spacer, stereo, name, address, and the tests use
 * those row numbers directly. Records are then loaded, edited by key or by index and copied out
 * again, while signal spies count what the list tells. Several checks depend on the edits made
 * before them in the same test, so their order matters.
 */
#include "gui/settings_list_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTranslator>
#include <string>

#include "core/record_fields.h"
#include "uicommon_testing/gui_test_app.h"

namespace {

using CrvDesktop::Ui::SettingsListModel;
using Editor = SettingsListModel::Editor;

// A record of the test's own, with its own field table: what the screen shows of it is said there.
struct Station {
  std::wstring Name;
  // Has no Shown entry and so no row; the tests change it to see that the list neither writes nor
  // compares it.
  uint32_t Serial = 0;
  std::wstring Address;
  uint32_t Port = 0;
  bool Loud = false;
  // Not shown itself; the derived "stereo" row reads and writes it. The default 1 makes that row
  // false, the same as its empty value.
  uint32_t Channels = 1;

  static const Storage::RecordFields<Station>& Fields() {
    using Storage::FieldCheck;
    using Storage::FieldEditor;
    using Storage::Member;
    // A member without Shown gets no row by itself. Loud is in another group, so it is missing
    // from the fixture's list and appears only where Build is given "Elsewhere" as well.
    static const Storage::RecordFields<Station> fields{
        Member(L"Name", &Station::Name).Shown({"Fixture", "Station name", FieldEditor::Text}),
        Member(L"Serial", &Station::Serial),
        Member(L"Address", &Station::Address)
            .Shown({"Fixture", "Station address", FieldEditor::Text, FieldCheck::IpAddress}),
        Member(L"Port", &Station::Port).Shown({"Fixture", "Station port", FieldEditor::Number, FieldCheck::Port}),
        Member(L"Loud", &Station::Loud).Shown({"Elsewhere", "Loud", FieldEditor::CheckBox}),
        Member(L"Channels", &Station::Channels),
    };
    return fields;
  }
};

// The port placed first and a derived switch, as a screen might lay them out; the rest of the group's
// shown fields follow by themselves.
SettingsListModel::RecordRows<Station> StationRows() {
  SettingsListModel::RecordRows<Station> rows(Station::Fields());
  // Stereo is no field but a view of Channels: more than 1 reads as on, and writing stores 2 for
  // on and 1 for off.
  rows.Place(L"Port")
      .Spacer(QStringLiteral("Fixture"))
      .Derived<bool>(
          QStringLiteral("stereo"), QStringLiteral("Fixture"), QStringLiteral("Stereo"), Editor::CheckBox,
          [](const Station& s) { return s.Channels > 1; }, [](Station& s, const bool& on) { s.Channels = on ? 2 : 1; })
      .With([](SettingsListModel::Row& row) {
        // With applies to the row just derived, so stereo alone depends on "connected".
        row.enabledIf = [](const SettingsListModel& m) { return m.condition(QStringLiteral("connected")); };
      });
  return rows;
}

class SettingsListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::EnsureGuiApplication();
    // Only one group is built, which makes "loud" an unknown key in the tests that use this model.
    model.setRows(StationRows().Build({QStringLiteral("Fixture")}));
  }
  QVariant Role(int row, int role) const { return model.data(model.index(row), role); }

  SettingsListModel model;
};

TEST_F(SettingsListModelTest, AFieldTheTableShowsNeedsNoOtherEntry) {
  struct Expected {
    const char* key;
    const char* label;
    Editor editor;
  };
  const Expected expected[] = {{"port", "Station port", Editor::Number},
                               {"", "", Editor::Spacer},
                               {"stereo", "Stereo", Editor::CheckBox},
                               {"name", "Station name", Editor::Text},
                               {"address", "Station address", Editor::Text}};
  // Asserted, since the loop below reads exactly five rows.
  ASSERT_EQ(model.rowCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Role(i, SettingsListModel::KeyRole).toString(), QLatin1String(expected[i].key)) << i;
    EXPECT_EQ(Role(i, SettingsListModel::LabelRole).toString(), QLatin1String(expected[i].label)) << i;
    EXPECT_EQ(Role(i, SettingsListModel::EditorRole).toInt(), static_cast<int>(expected[i].editor)) << i;
    EXPECT_EQ(Role(i, SettingsListModel::GroupRole).toString(), QStringLiteral("Fixture")) << i;
  }

  Station stored;
  stored.Name = L"North";
  stored.Serial = 7;
  stored.Address = L"10.0.0.5";
  stored.Port = 15352;
  stored.Channels = 2;
  // Serial 7 is passed over, and Channels 2 arrives as stereo being true.
  model.load(stored);
  EXPECT_FALSE(model.modified());
  EXPECT_EQ(model.value(QStringLiteral("name")), QVariant(QStringLiteral("North")));
  EXPECT_EQ(model.value(QStringLiteral("port")), QVariant(15352));
  EXPECT_EQ(model.value(QStringLiteral("stereo")), QVariant(true));

  // Row 0 is the port. The edit goes in by index here and by key below; both ways end in the same
  // edit().
  EXPECT_TRUE(model.setData(model.index(0), 40000, SettingsListModel::ValueRole));
  EXPECT_TRUE(Role(0, SettingsListModel::ModifiedRole).toBool());
  // Row 4 is the address: an edit marks its own row, not the whole list.
  EXPECT_FALSE(Role(4, SettingsListModel::ModifiedRole).toBool());
  EXPECT_TRUE(model.setValue(QStringLiteral("name"), QStringLiteral("South")));
  EXPECT_TRUE(model.setValue(QStringLiteral("stereo"), false));
  EXPECT_TRUE(model.modified());
  Station copy = stored;
  // Differs from the 7 that was loaded, so a copyTo that wrote the serial would show.
  copy.Serial = 9;
  model.copyTo(copy);
  EXPECT_EQ(copy.Name, L"South");
  EXPECT_EQ(copy.Port, 40000u);
  EXPECT_EQ(copy.Address, L"10.0.0.5");
  // Stereo was switched off, which the derived setter turns into one channel.
  EXPECT_EQ(copy.Channels, 1u);
  EXPECT_EQ(copy.Serial, 9u);  // not on the list: untouched

  // The label is the catalogue's source text, translated where it is shown.
  QTranslator russian;
  ASSERT_TRUE(russian.load(QStringLiteral(":/gui_test/gui_test_ru_RU.qm")));
  QCoreApplication::installTranslator(&russian);
  // label() gives the untranslated source text, so the lookup has to name the context under which
  // the catalogue keeps it.
  const QString shown = QCoreApplication::translate("SettingsWindowArea", model.label(QStringLiteral("name")).toUtf8());
  QCoreApplication::removeTranslator(&russian);
  EXPECT_EQ(shown, QStringLiteral("Имя станции"));
}

// Two records differ, as the rows show them, in list order; a field off the list is no row's.
TEST_F(SettingsListModelTest, DifferencesAreTheRowsThatShowTwoRecordsApart) {
  Station sent;
  sent.Port = 40000;
  sent.Channels = 2;
  // Copied first, so that the two records differ in just the three fields set below.
  Station kept = sent;
  kept.Port = 15352;
  kept.Channels = 1;
  kept.Serial = 9;
  const auto differences = model.differences(sent, kept);
  // Three fields differ but only two are reported, as Serial has no row. Nothing was loaded into
  // the model: the comparison needs only its rows.
  ASSERT_EQ(differences.size(), 2u);
  EXPECT_EQ(differences[0].key, QStringLiteral("port"));
  EXPECT_EQ(differences[0].before, QVariant(40000));
  EXPECT_EQ(differences[0].after, QVariant(15352));
  EXPECT_EQ(differences[1].key, QStringLiteral("stereo"));
  // Channels 2 against 1 is reported as the row shows it, true against false, not as the numbers.
  EXPECT_EQ(differences[1].before, QVariant(true));
  EXPECT_EQ(differences[1].after, QVariant(false));
  // Now only the serial differs, which leaves nothing to report.
  kept = sent;
  kept.Serial = 9;
  EXPECT_TRUE(model.differences(sent, kept).empty());
}

TEST_F(SettingsListModelTest, EditsFollowTheRowsCheckAndARefusedOneIsReportedToo) {
  struct Case {
    const char* key;
    QVariant typed;
    bool accepted;
    QVariant stored;
    bool invalid;  // listed by invalidKeys afterwards
  };
  const Case cases[] = {
      {"address", QStringLiteral(" 192.168.0.5 "), true, QStringLiteral("192.168.0.5"), false},
      {"address", QStringLiteral("300.1.1.1"), false, QStringLiteral("192.168.0.5"), false},
      {"address", QStringLiteral("10.0."), true, QStringLiteral("10.0."), true},
      {"address", QString(), true, QString(), false},
      {"port", 65535, true, 65535, false},
      {"port", 65536, false, 65535, false},
      {"port", -1, false, 65535, false},
      {"name", QStringLiteral(" any text "), true, QStringLiteral(" any text "), false},
  };
  for (const Case& c : cases) {
    const QString key = QString::fromLatin1(c.key);
    // Before the spy is made: this call emits dataChanged for the stored rows with ModifiedRole
    // alone, which would otherwise be the first signal caught. It also lowers the flag, so that
    // the check at the end speaks for this case.
    model.setModified(false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model.setValue(key, c.typed), c.accepted) << c.key << " " << c.typed.toString().toStdString();
    EXPECT_EQ(model.value(key), c.stored) << c.key;
    EXPECT_EQ(model.invalidKeys().contains(key), c.invalid) << c.key;
    // Refused or not, the row is told and the edit counts.
    ASSERT_GE(changed.count(), 1);
    // Argument 2 of dataChanged is the list of roles.
    EXPECT_TRUE(changed.first().at(2).value<QList<int>>().contains(SettingsListModel::ValueRole));
    EXPECT_TRUE(model.modified());
  }
  model.setModified(false);
  EXPECT_FALSE(Role(0, SettingsListModel::ModifiedRole).toBool());  // stored: the edits are the new values
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // The port was left at 65535 by the cases above, the two refused numbers having changed nothing.
  EXPECT_TRUE(model.setValue(QStringLiteral("port"), 65535));  // equal: nothing
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(model.modified());
  EXPECT_FALSE(model.setValue(QStringLiteral("loud"), true));  // not on the list
}

TEST_F(SettingsListModelTest, ConditionsGroupsAndTheValueMapFollowTheRows) {
  // The row's place in the fixture's list, after the port and the spacer.
  const int stereo = 2;
  // The condition has not been set yet and counts as on.
  EXPECT_TRUE(Role(stereo, SettingsListModel::EnabledRole).toBool());
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.setCondition(QStringLiteral("connected"), false);
  EXPECT_FALSE(Role(stereo, SettingsListModel::EnabledRole).toBool());
  // A single signal, as no other row's state depends on the condition.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.first().at(0).toModelIndex().row(), stereo);
  model.setCondition(QStringLiteral("connected"), false);
  // Setting the same state again returns before the rows are looked at.
  EXPECT_EQ(changed.count(), 1);

  // A second list with both groups. Its conditions are its own, so what was set on the model above
  // does not reach it.
  SettingsListModel both;
  both.setRows(StationRows().Build({QStringLiteral("Fixture"), QStringLiteral("Elsewhere")}));
  auto* elsewhere = qobject_cast<QAbstractItemModel*>(both.group(QStringLiteral("Elsewhere")));
  ASSERT_NE(elsewhere, nullptr);
  // A second request gives the same proxy, not a new one.
  EXPECT_EQ(both.group(QStringLiteral("Elsewhere")), elsewhere);
  ASSERT_EQ(elsewhere->rowCount(), 1);
  EXPECT_EQ(elsewhere->index(0, 0).data(SettingsListModel::KeyRole).toString(), QStringLiteral("loud"));
  // The spacer carries the group's name too and is counted.
  EXPECT_EQ(qobject_cast<QAbstractItemModel*>(both.group(QStringLiteral("Fixture")))->rowCount(), 5);
  // A group is named whole, not by a part of its name.
  EXPECT_EQ(qobject_cast<QAbstractItemModel*>(both.group(QStringLiteral("Fix")))->rowCount(), 0);

  QSignalSpy edited(&both, &SettingsListModel::edited);
  // The proxy hands the edit on to the list's setData with its own row 0 mapped to the list's row,
  // so the list reports "loud".
  elsewhere->setData(elsewhere->index(0, 0), true, SettingsListModel::ValueRole);
  ASSERT_EQ(edited.count(), 1);
  EXPECT_EQ(edited.first().at(0).toString(), QStringLiteral("loud"));
  EXPECT_EQ(both.value(QStringLiteral("loud")), QVariant(true));
  EXPECT_EQ(both.value(QStringLiteral("port")), QVariant(0));  // empty until loaded
  EXPECT_FALSE(both.value(QString()).isValid());               // no spacer
}

// A binding follows a row's value through the row's value object: a load or an edit that changes it
// tells it; a refused edit or a load that changes nothing does not.
TEST_F(SettingsListModelTest, ARowsValueObjectTellsEachChangeOfItsRowOnly) {
  CrvDesktop::Ui::SettingValue* port = model.setting(QStringLiteral("port"));
  ASSERT_NE(port, nullptr);
  // One object per key, however often it is asked for.
  EXPECT_EQ(model.setting(QStringLiteral("port")), port);
  QSignalSpy told(port, &CrvDesktop::Ui::SettingValue::valueChanged);
  QSignalSpy keys(&model, &SettingsListModel::valueChanged);
  Station station;
  station.Port = 80;
  // Only the port changes, from 0 to 80: the station's other shown fields equal the rows' empty
  // values, hence the single key told.
  model.load(station);
  EXPECT_EQ(port->value(), QVariant(80));
  EXPECT_EQ(told.count(), 1);
  ASSERT_EQ(keys.count(), 1);
  EXPECT_EQ(keys.first().at(0).toString(), QStringLiteral("port"));
  // Neither the same record again nor a port above 65535 changes the value, so the count stays at
  // 1.
  model.load(station);
  EXPECT_FALSE(model.setValue(QStringLiteral("port"), 70000));
  EXPECT_EQ(told.count(), 1);
  EXPECT_TRUE(model.setValue(QStringLiteral("port"), 81));
  EXPECT_EQ(port->value(), QVariant(81));
  EXPECT_EQ(told.count(), 2);
  // Another row's change reaches the list's own signal but not the port's object.
  EXPECT_TRUE(model.setValue(QStringLiteral("name"), QStringLiteral("Desk")));
  EXPECT_EQ(told.count(), 2);
  EXPECT_EQ(keys.last().at(0).toString(), QStringLiteral("name"));
}

// A record the fixture's rows do not come from.
struct Listener {
  // Unsigned here but an int in the row; the derived getter and setter convert between the two.
  uint32_t Volume = 0;
  std::wstring Device;
};

TEST_F(SettingsListModelTest, ChoosersOfAnotherRecordKeepTheirValuesTypeAndRecord) {
  SettingsListModel::RecordRows<Station> rows(Station::Fields());
  // The second type argument names the record that the getter and setter work on, so rows of two
  // records share one list.
  rows.Derived<int, Listener>(
          QStringLiteral("volume"), QStringLiteral("Fixture"), QStringLiteral("Volume"), Editor::Chooser,
          [](const Listener& l) { return static_cast<int>(l.Volume); },
          [](Listener& l, const int& v) { l.Volume = static_cast<uint32_t>(v); })
      .With([](SettingsListModel::Row& row) {
        row.choices = QStringLiteral("volumes");
        // Reads a row of the other record: conditions see the whole list, not just their own
        // record.
        row.visibleIf = [](const SettingsListModel& m) { return m.value(QStringLiteral("loud")).toBool(); };
      })
      .Derived<QString, Listener>(
          QStringLiteral("device"), QStringLiteral("Fixture"), QStringLiteral("Device"), Editor::Chooser,
          [](const Listener& l) { return QString::fromStdWString(l.Device); },
          [](Listener& l, const QString& name) { l.Device = name.toStdWString(); });
  SettingsListModel list;
  list.setRows(rows.Build({QStringLiteral("Fixture"), QStringLiteral("Elsewhere")}));
  const QString volume = QStringLiteral("volume"), device = QStringLiteral("device");
  // setRows leaves choosers alone, so this 0 was given when the row was derived.
  EXPECT_EQ(list.value(volume), QVariant(0));  // the empty value of its type before a load
  EXPECT_EQ(list.data(list.index(0), SettingsListModel::ChoicesRole).toString(), QStringLiteral("volumes"));
  EXPECT_FALSE(list.data(list.index(0), SettingsListModel::VisibleRole).toBool());
  // The edit refreshes all states, which shows the volume row without any call for it.
  list.setValue(QStringLiteral("loud"), true);
  EXPECT_TRUE(list.data(list.index(0), SettingsListModel::VisibleRole).toBool());
  EXPECT_EQ(*list.record(volume), typeid(Listener));
  EXPECT_EQ(*list.record(QStringLiteral("loud")), typeid(Station));

  // Takes back the flag that the edit of "loud" raised, so the check after the load tests the load
  // alone.
  list.setModified(false);
  // Only rows whose record is Listener are read; "loud" keeps its value.
  list.load(Listener{3, L"Headset"});
  EXPECT_FALSE(list.modified());  // a load is no edit
  EXPECT_EQ(list.value(device), QVariant(QStringLiteral("Headset")));
  // A number from QML arrives as a double: the row keeps an int.
  EXPECT_TRUE(list.setValue(volume, 2.0));
  // Without the conversion the row would hold a double from here on.
  EXPECT_EQ(list.value(volume).metaType(), QMetaType::fromType<int>());
  EXPECT_TRUE(list.setValue(device, QStringLiteral("Speaker")));
  EXPECT_TRUE(list.modified());

  // Starts with values unlike those in the list, so both checks fail unless copyTo writes the
  // fields.
  Listener out{9, L"Old"};
  list.copyTo(out);
  EXPECT_EQ(out.Volume, 2u);
  EXPECT_EQ(out.Device, L"Speaker");
}

}  // namespace
