#pragma once
// The settings screen's rows as one list. A row shows one setting: a field of a stored record taken
// from the record's field table, or a value the screen derives from a record (a channel count shown as
// a stereo switch, say), or a spacer. Each has a key (the name QML and the invalid-field list use),
// group, label, editor, value, enabled and visible state and a notice; edits go through setData
// under the row's check. Rows of a record's fields are made from its table: a field the table shows
// in a group on the list needs nothing here. A row may belong to another record than the table's
// (a chooser of the user's preferences among the desktop configuration's rows). GUI thread only.
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/record_fields.h"
#include "json/value.h"

class QSortFilterProxyModel;

namespace CrvDesktop::Ui {

class SettingsListModel;

// One row's value as an object of its own, for a binding that follows the value (the list's value()
// is read once). Made and owned by the list.
class SettingValue : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariant value READ value NOTIFY valueChanged)

 public:
  SettingValue(const SettingsListModel& rows, QString key, QObject* parent);
  QVariant value() const;

 signals:
  void valueChanged();

 private:
  const SettingsListModel& rows_;
  const QString key_;
};

class SettingsListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)

 public:
  enum Role {
    KeyRole = Qt::UserRole + 1,
    GroupRole,
    LabelRole,
    EditorRole,
    ValueRole,
    EnabledRole,
    VisibleRole,
    NoticeRole,
    ModifiedRole,
    ChoicesRole,
  };
  // The highest number a port row takes.
  static constexpr uint32_t kMaxPort = Storage::FieldCheckMax(Storage::FieldCheck::Port);
  // In the order of the settings screen's SettingType, which the row delegates choose by.
  enum class Editor { Label, TextArea, Text, Number, CheckBox, Spacer, Chooser };
  Q_ENUM(Editor)

  struct Row {
    QString key;  // empty for a spacer
    QString group;
    // The catalogue source text, context "SettingsWindowArea"; translated where it is shown.
    QString label;
    Editor editor = Editor::Spacer;
    // A chooser's list of entries, by the name the screen knows it under.
    QString choices;
    Storage::FieldCheck check = Storage::FieldCheck::None;
    // Whether an edit counts as an unsaved change.
    bool marksModified = true;
    // Null: always enabled (visible).
    std::function<bool(const SettingsListModel&)> enabledIf, visibleIf;
    // The record the value belongs to, and how it is read from and written to one.
    const std::type_info* record = nullptr;
    std::function<QVariant(const void* record)> get;
    std::function<void(void* record, const QVariant& value)> put;

    QVariant value;
    QVariant stored;  // as last loaded or stored
    bool enabled = true, visible = true;
    QString notice;
  };

  // The rows of record R on the list, in the screen's order. Place() names the screen's rows of a
  // group; the table's shown fields of the group that no Place() names follow them in table order.
  // The rows refer to the table's entries: the table outlives them.
  template <class R>
  class RecordRows {
   public:
    explicit RecordRows(const Storage::RecordFields<R>& fields) : fields_(fields) {}

    // The table's field under this JSON key.
    RecordRows& Place(const wchar_t* key) {
      places_.push_back(Entry{key, {}});
      return *this;
    }
    // A row whose value the screen derives from a record, the table's or another (Of).
    template <class T, class Of = R>
    RecordRows& Derived(QString key, QString group, QString label, Editor editor,
                        std::type_identity_t<std::function<T(const Of&)>> get,
                        std::type_identity_t<std::function<void(Of&, const T&)>> put) {
      Row row;
      row.key = std::move(key);
      row.group = std::move(group);
      row.label = std::move(label);
      row.editor = editor;
      row.record = &typeid(Of);
      row.value = QVariant::fromValue(T());
      row.get = [get = std::move(get)](const void* r) { return QVariant::fromValue(get(*static_cast<const Of*>(r))); };
      row.put = [put = std::move(put)](void* r, const QVariant& v) { put(*static_cast<Of*>(r), v.value<T>()); };
      places_.push_back(Entry{nullptr, std::move(row)});
      return *this;
    }
    RecordRows& Spacer(QString group, QString marker = {}) {
      Row row;
      row.key = std::move(marker);
      row.group = std::move(group);
      places_.push_back(Entry{nullptr, std::move(row)});
      return *this;
    }
    // Changes the last row placed (its enabled or visible rule, say).
    RecordRows& With(std::function<void(Row&)> change) {
      changes_.emplace_back(places_.size() - 1, std::move(change));
      return *this;
    }

    // The rows of the groups on the list.
    std::vector<Row> Build(const QStringList& groups) const {
      std::vector<Row> rows;
      std::vector<const Storage::RecordField<R>*> placed;
      for (std::size_t i = 0; i < places_.size(); ++i) {
        const Entry& e = places_[i];
        Row row = e.key ? FieldRow(*Find(e.key)) : e.row;
        if (e.key) placed.push_back(Find(e.key));
        for (const auto& [at, change] : changes_)
          if (at == i) change(row);
        rows.push_back(std::move(row));
      }
      for (const Storage::RecordField<R>& f : fields_.Fields()) {
        if (!f.ui.group || std::find(placed.begin(), placed.end(), &f) != placed.end()) continue;
        // After the last row of its group.
        Row row = FieldRow(f);
        auto at = rows.end();
        for (auto it = rows.begin(); it != rows.end(); ++it)
          if (it->group == row.group) at = it + 1;
        rows.insert(at, std::move(row));
      }
      std::erase_if(rows, [&groups](const Row& r) { return !groups.contains(r.group); });
      return rows;
    }

   private:
    struct Entry {
      const wchar_t* key;
      Row row;
    };
    const Storage::RecordField<R>* Find(const wchar_t* key) const {
      const Storage::RecordField<R>* f = fields_.Find(key);
      if (!f || !f->ui.group) throw std::logic_error("a placed settings row names no shown field");
      return f;
    }
    // The value travels through the field's own item form: written to an object and read back.
    static Row FieldRow(const Storage::RecordField<R>& f) {
      Row row;
      row.key = QString::fromStdWString(f.key);
      if (!row.key.isEmpty()) row.key[0] = row.key[0].toLower();
      row.group = QString::fromLatin1(f.ui.group);
      row.label = QString::fromUtf8(f.ui.label);
      row.editor = EditorOf(f.ui.editor);
      row.check = f.ui.check;
      row.record = &typeid(R);
      row.get = [&f](const void* r) {
        JSON::Value object;
        f.write(*static_cast<const R*>(r), object);
        return ItemValue(object, f.key);
      };
      row.put = [&f, editor = row.editor](void* r, const QVariant& v) {
        JSON::Value object;
        SetItem(object, f.key, editor, v);
        if (f.readOrStop)
          f.readOrStop(object, *static_cast<R*>(r));
        else
          f.read(object, *static_cast<R*>(r));
      };
      return row;
    }

    const Storage::RecordFields<R>& fields_;
    std::vector<Entry> places_;
    std::vector<std::pair<std::size_t, std::function<void(Row&)>>> changes_;
  };

  explicit SettingsListModel(QObject* parent = nullptr);
  ~SettingsListModel() override;

  // Replaces the rows (their values are read by the next load).
  void setRows(std::vector<Row> rows);

  // Takes the record's values into its rows; none counts as an edit.
  template <class R>
  void load(const R& record) {
    loadRecord(typeid(R), &record);
  }
  // Writes its rows' values into the record; the rest stays.
  template <class R>
  void copyTo(R& record) const {
    copyToRecord(typeid(R), &record);
  }
  // A row whose value differs between two records of its own: its key and both values.
  struct Difference {
    QString key;
    QVariant before, after;
  };
  // The rows of record R whose values differ between the two, in list order.
  template <class R>
  std::vector<Difference> differences(const R& before, const R& after) const {
    return recordDifferences(typeid(R), &before, &after);
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // ValueRole only: the row's check may refuse or reshape the value.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QHash<int, QByteArray> roleNames() const override;

  // The edit of one row by key; false when it was refused (or no row has the key).
  Q_INVOKABLE bool setValue(const QString& key, const QVariant& value);
  Q_INVOKABLE QVariant value(const QString& key) const;
  Q_INVOKABLE QString label(const QString& key) const;
  Q_INVOKABLE QString notice(const QString& key) const;
  // The row's value as an object that tells its changes; the same object for a key each time.
  Q_INVOKABLE CrvDesktop::Ui::SettingValue* setting(const QString& key);
  // The record a row's value belongs to (null when no row has the key), and whether its edits count
  // as unsaved changes.
  const std::type_info* record(const QString& key) const;
  bool marksModified(const QString& key) const;
  // The rows of one group, in order, as a model of their own (owned by this list).
  Q_INVOKABLE QObject* group(const QString& name);

  // A named state the rows' enabled and visible rules read (true until set): the screen sets the
  // ones it takes when it opens.
  Q_INVOKABLE void setCondition(const QString& name, bool on);
  bool condition(const QString& name) const;

  // Whether a row was edited since the last load; cleared when the edits are stored.
  bool modified() const { return modified_; }
  void setModified(bool modified);
  // The text shown under a row whose value breaks a rule that reads other rows.
  void setNotice(const QString& key, const QString& notice);
  // The keys of the rows whose value breaks their check or has a notice, in list order.
  QStringList invalidKeys() const;

 signals:
  void modifiedChanged();
  // A row's value was edited, or the edit refused (not on a load).
  void edited(const QString& key, bool accepted);
  // A row's value changed, by an edit or a load.
  void valueChanged(const QString& key);

 private:
  static Editor EditorOf(Storage::FieldEditor editor);
  static QVariant ItemValue(const JSON::Value& object, const std::wstring& key);
  static void SetItem(JSON::Value& object, const std::wstring& key, Editor editor, const QVariant& value);

  void loadRecord(const std::type_info& type, const void* record);
  void copyToRecord(const std::type_info& type, void* record) const;
  std::vector<Difference> recordDifferences(const std::type_info& type, const void* before,
                                            const void* after) const;
  int find(const QString& key) const;
  // Stores the value under the row's check; false when refused.
  bool edit(int row, const QVariant& value);
  void refreshStates();
  void tellValueChanged(const QString& key);

  std::vector<Row> rows_;
  std::map<QString, QSortFilterProxyModel*> groups_;
  std::map<QString, SettingValue*> values_;
  std::map<QString, bool> conditions_;
  bool modified_ = false;
};

}  // namespace CrvDesktop::Ui
