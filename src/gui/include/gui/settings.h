#pragma once
// The editable copy of the stored settings behind the settings screen: mirrors fields of the
// desktop configuration, connection state and user preferences (the rows of the groups on the row
// list live in `rows`, the rest in properties of their own), tracks unsaved changes per record,
// checks addresses as they are typed and the RTP queue numbers against each other, and can fill
// the desktop's own addresses from the adapter that shares a subnet with the servers.
// GUI thread only; it never touches storage itself.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "gui/settings_list_model.h"
#include "gui/validated_int.h"
#include "net/ipv4_adapter_table.h"
#include "uicommon/ui_enums.h"

namespace CrvDesktop {
struct DesktopConfig;
struct DesktopConnectionState;
struct UserPreferences;
}  // namespace CrvDesktop

namespace CrvDesktop::Ui {

class Settings : public QObject {
  Q_OBJECT
  Q_PROPERTY(CrvDesktop::Ui::SettingsListModel* rows READ rows CONSTANT)
  Q_PROPERTY(QString buildRelease READ buildRelease NOTIFY buildReleaseChanged)
  Q_PROPERTY(QString buildDate READ buildDate NOTIFY buildDateChanged)
  Q_PROPERTY(QString buildFullInfo READ buildFullInfo NOTIFY buildFullInfoChanged)
  Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
  Q_PROPERTY(QStringList invalidFields READ invalidFields NOTIFY invalidFieldsChanged)

 public:
  // The adapters the auto self IP step searches; the machine's by default.
  using AdapterTableSource = std::function<Ipv4AdapterTable()>;

  explicit Settings(QObject* parent = nullptr);
  ~Settings() override;

  void setAdapterTableSource(AdapterTableSource source) { adapterTableSource_ = std::move(source); }

  // Take a record's values; each ends with its group flag cleared.
  void loadFromDesktopConfig(const DesktopConfig& config);
  void loadFromDesktopConnectionState(const DesktopConnectionState& state);
  void loadFromUserPreferences(const UserPreferences& prefs);
  // Overwrite the mirrored fields of a record copy; the rest stays.
  void copyToDesktopConfig(DesktopConfig& config) const;
  void copyToDesktopConnectionState(DesktopConnectionState& state) const;
  void copyToUserPreferences(UserPreferences& prefs) const;

  SettingsListModel* rows() { return &rows_; }
  const SettingsListModel* rows() const { return &rows_; }
  QString buildRelease() const { return buildRelease_; }
  QString buildDate() const { return buildDate_; }
  QString buildFullInfo() const { return buildRelease_; }
  bool modified() const { return configModified_ || connectionStateModified_ || userPreferencesModified_; }
  bool enabled() const { return enabled_; }
  // The RTP numbers within their rules and no address left half typed.
  bool valid() const { return invalidFields().isEmpty(); }
  // The properties that break those rules, in the order of the settings screen.
  QStringList invalidFields() const;
  bool configModified() const { return configModified_; }
  bool connectionStateModified() const { return connectionStateModified_; }
  bool userPreferencesModified() const { return userPreferencesModified_; }

 signals:
  void buildReleaseChanged();
  void buildDateChanged();
  void buildFullInfoChanged();
  void modifiedChanged();
  void enabledChanged();
  void validChanged();
  void invalidFieldsChanged();

 public slots:
  void setConfigModified(bool cfg_modified);
  void setConnectionStateModified(bool conn_state_modified);
  void setUserPreferencesModified(bool user_prefs_modified);
  void setEnabled(bool enabled);

 private:
  enum class Group { Config, ConnectionState, UserPreferences };
  // Follows an edit of a row: the checks and the automatic addresses that read it.
  void rowEdited(const QString& key, bool accepted);
  void setGroupFlag(bool& flag, bool value);
  // Clears the group flag a load set, with one notification at its end.
  void finishLoad(bool& flag);
  void updateAutoSelfIp();
  // 10 <= audio data length <= receive delay <= maximum receive delay <= 9999, length <= 20;
  // each notice names the interval of the first rule its field fails.
  void revalidateRtp();
  // A server with an address needs a port of 1 or above: a notice on its port row otherwise.
  void checkServerPorts();
  void updateValid();

  // The checkers of the three RTP rows, holding copies of their values.
  ValidatedInt rtpRecvDelay_, rtpRecvDelayMax_, rtpAudioDataLength_;
  QString buildRelease_, buildDate_;
  bool enabled_ = true;

  bool configModified_ = false, connectionStateModified_ = false, userPreferencesModified_ = false;
  bool modifiedNotifications_ = true;
  bool lastValid_ = false;
  QStringList lastInvalidFields_;
  AdapterTableSource adapterTableSource_;
  SettingsListModel rows_;
};

}  // namespace CrvDesktop::Ui
