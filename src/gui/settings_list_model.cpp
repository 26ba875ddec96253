/*
 * Keeps settings as one flat list of rows, each with a current and a stored value, and serves them
 * to views as a Qt list model. Values enter from a record through loadRecord, change in edit,
 * which setData and setValue both end in, and leave through copyToRecord. A changed value is told
 * by dataChanged and valueChanged, after which refreshStates works out again which rows are
 * enabled and visible. Rows have to be set before a record is loaded, since setRows puts empty
 * values in place. A row is modified while its two values differ; the list's own modified flag is
 * kept apart from that.
 */
#include "gui/settings_list_model.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>

#include "ipv4_pattern.h"

namespace CrvDesktop::Ui {

namespace {

// A text the address validator takes: a whole address or the beginning of one.
bool AddressTyping(QString text) {
  static const QRegularExpressionValidator validator(Ipv4Pattern());
  int pos = 0;
  return validator.validate(text, pos) != QValidator::Invalid;
}

}  // namespace

// Holds the list by reference and looks the key up at each read, so it has no copy that could fall
// behind. The list has to be alive whenever value() is called.
SettingValue::SettingValue(const SettingsListModel& rows, QString key, QObject* parent)
    : QObject(parent), rows_(rows), key_(std::move(key)) {}

QVariant SettingValue::value() const { return rows_.value(key_); }

SettingsListModel::SettingsListModel(QObject* parent) : QAbstractListModel(parent) {}

SettingsListModel::~SettingsListModel() = default;

// The states are refreshed only after endResetModel, because refreshStates emits dataChanged with
// indexes that make sense only once the reset is over. Conditions and the modified flag carry over
// from the rows before.
void SettingsListModel::setRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  // The empty value of its editor until a load; a chooser's is that of its type, given where it was made.
  for (Row& row : rows_) {
    // A chooser has to come with a value of the right type, since edit() converts to the type the
    // row already holds.
    if (!row.get || row.editor == Editor::Chooser) continue;
    if (row.editor == Editor::Number)
      row.value = 0;
    else if (row.editor == Editor::CheckBox)
      row.value = false;
    else
      row.value = QString();
  }
  // Covers the skipped rows too, so no row starts out as modified.
  for (Row& row : rows_) row.stored = row.value;
  endResetModel();
  refreshStates();
}

SettingsListModel::Editor SettingsListModel::EditorOf(Storage::FieldEditor editor) {
  switch (editor) {
    case Storage::FieldEditor::Label:
      return Editor::Label;
    case Storage::FieldEditor::Text:
      return Editor::Text;
    case Storage::FieldEditor::Number:
      return Editor::Number;
    case Storage::FieldEditor::CheckBox:
      return Editor::CheckBox;
    case Storage::FieldEditor::None:
      break;
  }
  // Reached for None, and for a number that is none of the enumerators.
  return Editor::Label;
}

// An invalid QVariant stands for a missing key, a value that is no object and an item of any other
// type, such as an array.
QVariant SettingsListModel::ItemValue(const JSON::Value& object, const std::wstring& key) {
  const JSON::Value* item = object.GetType() == JSON::ValueType::Object ? object.FindItem(key) : nullptr;
  if (!item) return {};
  switch (item->GetType()) {
    case JSON::ValueType::String:
      return QString::fromStdWString(item->GetWString());
    case JSON::ValueType::Integer:
      return static_cast<int>(item->GetInt64());
    case JSON::ValueType::Real:
      return item->GetDouble();
    case JSON::ValueType::Literal:
      return item->GetBool();
    default:
      return {};
  }
}

// The editor picks the JSON type, not the variant: a chooser that holds the int 2 is written as
// the text "2".
void SettingsListModel::SetItem(JSON::Value& object, const std::wstring& key, Editor editor, const QVariant& value) {
  switch (editor) {
    case Editor::CheckBox:
      object[key] = value.toBool();
      break;
    case Editor::Number:
      object[key] = static_cast<int64_t>(value.toLongLong());
      break;
    default:
      object[key] = value.toString().toStdWString();
      break;
  }
}

// The record is untyped, so the type passed must be its real one: the getters rely on it. The
// stored value is renewed even where the shown one is already equal, and the list's modified flag
// stays as it was.
void SettingsListModel::loadRecord(const std::type_info& type, const void* record) {
  bool any = false;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    // The address is a quick first test; the same type may have more than one type_info object, so
    // operator== decides. A row without a record matches nothing.
    if (row.record != &type && !(row.record && *row.record == type)) continue;
    if (!row.get) continue;
    QVariant value = row.get(record);
    row.stored = value;
    if (value == row.value) continue;
    row.value = std::move(value);
    any = true;
    const QModelIndex at = index(static_cast<int>(i));
    emit dataChanged(at, at, {ValueRole, ModifiedRole});
    // A listener that reads the key of a later row here still gets that row's value from before
    // the load.
    tellValueChanged(row.key);
  }
  // Once, after the loop, so that conditions which read several rows see the whole record.
  if (any) refreshStates();
}

// Fields without a row keep what the record had. The stored values are not touched;
// setModified(false) is what takes the edits over as stored.
void SettingsListModel::copyToRecord(const std::type_info& type, void* record) const {
  for (const Row& row : rows_)
    if (row.put && row.record && *row.record == type && row.value.isValid()) row.put(record, row.value);
}

// Works on the two records alone, through the rows' getters; the values now in the list play no
// part.
std::vector<SettingsListModel::Difference> SettingsListModel::recordDifferences(const std::type_info& type,
                                                                                const void* before,
                                                                                const void* after) const {
  std::vector<Difference> out;
  for (const Row& row : rows_) {
    if (!row.get || !row.record || *row.record != type) continue;
    QVariant was = row.get(before), is = row.get(after);
    if (was != is) out.push_back({row.key, std::move(was), std::move(is)});
  }
  return out;
}

int SettingsListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SettingsListModel::data(const QModelIndex& index, int role) const {
  // A valid index has no negative row, so only the upper bound is checked.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case KeyRole:
      return row.key;
    case GroupRole:
      return row.group;
    case LabelRole:
      return row.label;
    case EditorRole:
      return static_cast<int>(row.editor);
    case ValueRole:
      return row.value;
    case EnabledRole:
      return row.enabled;
    case VisibleRole:
      return row.visible;
    case NoticeRole:
      return row.notice;
    // Compared at each read: a port edited from 15352 to 40000 and back is unmodified again,
    // though the list's flag stays set.
    case ModifiedRole:
      return row.value != row.stored;
    case ChoicesRole:
      return row.choices;
    default:
      return {};
  }
}

bool SettingsListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != ValueRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return false;
  return edit(index.row(), value);
}

QHash<int, QByteArray> SettingsListModel::roleNames() const {
  // QML items have enabled and visible properties of their own, which the names rowEnabled and
  // rowVisible keep clear of.
  return {{KeyRole, "key"},         {GroupRole, "group"},     {LabelRole, "label"},
          {EditorRole, "editor"},   {ValueRole, "value"},     {EnabledRole, "rowEnabled"},
          {VisibleRole, "rowVisible"}, {NoticeRole, "notice"}, {ModifiedRole, "modified"},
          {ChoicesRole, "choices"}};
}

// The first row with the key wins. Spacers and the empty key are never found, and -1 is what the
// lookups by key test for.
int SettingsListModel::find(const QString& key) const {
  if (key.isEmpty()) return -1;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].key == key && rows_[i].editor != Editor::Spacer) return static_cast<int>(i);
  return -1;
}

// The index must be in range; both callers see to that. True means the row now holds the value,
// whether it changed or not.
bool SettingsListModel::edit(int at, const QVariant& value) {
  Row& row = rows_[static_cast<std::size_t>(at)];
  if (!row.get) return false;
  // As the setters before the list: an equal value does nothing; a refused one is still reported,
  // so that a view shows the stored value again, and counts as an edit.
  QVariant next = value;
  bool accepted = true;
  switch (row.editor) {
    case Editor::Number: {
      const int number = value.toInt();
      if (number == row.value.toInt()) return true;
      next = number;
      // Compared as unsigned, so a negative number becomes a huge one: -1 turns into 4294967295
      // and fails a port's upper limit.
      accepted = static_cast<uint32_t>(number) >= Storage::FieldCheckMin(row.check) &&
                 static_cast<uint32_t>(number) <= Storage::FieldCheckMax(row.check);
      break;
    }
    case Editor::CheckBox:
      if (value.toBool() == row.value.toBool()) return true;
      next = value.toBool();
      break;
    case Editor::Chooser:
      // An entry's value as the row holds it: a number or a name.
      if (row.value.isValid() && !next.convert(row.value.metaType())) return false;
      // After the conversion, so 2.0 equals a held int 2.
      if (next == row.value) return true;
      break;
    default: {
      QString text = value.toString();
      if (text == row.value.toString()) return true;
      if (row.check == Storage::FieldCheck::IpAddress) {
        text = text.trimmed();
        accepted = AddressTyping(text);
      }
      next = text;
      break;
    }
  }
  if (accepted) row.value = std::move(next);
  if (row.marksModified) setModified(true);
  const QModelIndex index = this->index(at);
  emit dataChanged(index, index, {ValueRole, ModifiedRole});
  if (accepted) {
    tellValueChanged(row.key);
    refreshStates();
  }
  // Last, so that a listener finds the value and all states settled.
  emit edited(row.key, accepted);
  return accepted;
}

bool SettingsListModel::setValue(const QString& key, const QVariant& value) {
  const int at = find(key);
  return at >= 0 && edit(at, value);
}

QVariant SettingsListModel::value(const QString& key) const {
  const int at = find(key);
  return at < 0 ? QVariant() : rows_[static_cast<std::size_t>(at)].value;
}

QString SettingsListModel::label(const QString& key) const {
  const int at = find(key);
  return at < 0 ? QString() : rows_[static_cast<std::size_t>(at)].label;
}

QString SettingsListModel::notice(const QString& key) const {
  const int at = find(key);
  return at < 0 ? QString() : rows_[static_cast<std::size_t>(at)].notice;
}

// One object per key, kept by key and not by row, so it goes on working after another setRows. An
// unknown key gets one too; its value is invalid.
SettingValue* SettingsListModel::setting(const QString& key) {
  auto& value = values_[key];
  if (!value) value = new SettingValue(*this, key, this);
  return value;
}

void SettingsListModel::tellValueChanged(const QString& key) {
  emit valueChanged(key);
  if (const auto it = values_.find(key); it != values_.end()) emit it->second->valueChanged();
}

// The proxy is made at the first request and shared afterwards. A name that no row has gives an
// empty model, not null.
QObject* SettingsListModel::group(const QString& name) {
  auto& proxy = groups_[name];
  if (!proxy) {
    proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(this);
    proxy->setFilterRole(GroupRole);
    // The whole name: a fixed string would also match the groups whose names contain it.
    proxy->setFilterRegularExpression(QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(name))));
  }
  return proxy;
}

const std::type_info* SettingsListModel::record(const QString& key) const {
  const int at = find(key);
  return at < 0 ? nullptr : rows_[static_cast<std::size_t>(at)].record;
}

bool SettingsListModel::marksModified(const QString& key) const {
  const int at = find(key);
  return at >= 0 && rows_[static_cast<std::size_t>(at)].marksModified;
}

void SettingsListModel::setCondition(const QString& name, bool on) {
  // An unset name already reads as on, so the count lets its first setting be recorded.
  if (condition(name) == on && conditions_.count(name)) return;
  conditions_[name] = on;
  refreshStates();
}

bool SettingsListModel::condition(const QString& name) const {
  const auto it = conditions_.find(name);
  return it == conditions_.end() || it->second;
}

void SettingsListModel::setModified(bool modified) {
  // Stored: the edits are the rows' new stored values (an edit tells its own row).
  if (!modified) {
    // Runs even if the flag is already down, since a row with marksModified off can differ from
    // its stored value without raising it.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      Row& row = rows_[i];
      if (row.stored == row.value) continue;
      row.stored = row.value;
      const QModelIndex at = index(static_cast<int>(i));
      emit dataChanged(at, at, {ModifiedRole});
    }
  }
  if (modified == modified_) return;
  modified_ = modified;
  emit modifiedChanged();
}

// A row with a notice is listed by invalidKeys until an empty notice clears it.
void SettingsListModel::setNotice(const QString& key, const QString& notice) {
  const int at = find(key);
  if (at < 0 || rows_[static_cast<std::size_t>(at)].notice == notice) return;
  rows_[static_cast<std::size_t>(at)].notice = notice;
  emit dataChanged(index(at), index(at), {NoticeRole});
}

QStringList SettingsListModel::invalidKeys() const {
  QStringList keys;
  for (const Row& row : rows_) {
    // A half-typed address would be read as another host ("192.168.1" is 192.168.0.1).
    const bool halfAddress = row.check == Storage::FieldCheck::IpAddress && !row.value.toString().isEmpty() &&
                             !Ipv4Pattern().match(row.value.toString()).hasMatch();
    if (halfAddress || !row.notice.isEmpty()) keys << row.key;
  }
  return keys;
}

// The new state is put in the row before the signal, so a view that reads data() in response gets
// it. Only roles that changed are told, and a row without a condition is enabled and visible.
void SettingsListModel::refreshStates() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    const bool enabled = !row.enabledIf || row.enabledIf(*this);
    const bool visible = !row.visibleIf || row.visibleIf(*this);
    QList<int> roles;
    if (enabled != row.enabled) roles << EnabledRole;
    if (visible != row.visible) roles << VisibleRole;
    row.enabled = enabled;
    row.visible = visible;
    if (!roles.isEmpty()) emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)), roles);
  }
}

}  // namespace CrvDesktop::Ui
