/*
 * Builds choice lists whose entries carry a "role" beside the number and the display text. The
 * constructor fills two role maps and makes the combined-variable and audit-action lists from them
 * once, so their texts stay in the language of that moment. The other lists are built at each
 * call, in the language current then, and take their roles from the core's names for the values.
 * Both kinds go through BuildRoleList, which gets the text from enumToStr and the role from the
 * function passed in.
 */
#include "uicommon/enum_translator.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "uicommon/core_ui_enum_maps.h"
#include "uicommon/enum_convert.h"
#include "uicommon/qstring_convert.h"

namespace CorvaneCommon::Ui {
namespace core = ::CorvaneCommon;

namespace {

// Every value of E in declaration order, but those in exclude, with its display text and role.
template <typename E>
QVariantList BuildRoleList(const std::unordered_set<E>& exclude, const std::function<QString(E)>& role) {
  const QMetaEnum meta = QMetaEnum::fromType<E>();
  QVariantList list;
  for (int i = 0; i < meta.keyCount(); ++i) {
    const E value = static_cast<E>(meta.value(i));
    // Values are left out before the role function runs, so a role is asked for only when the
    // value is listed.
    if (exclude.count(value)) continue;
    list.append(QVariantMap{{QStringLiteral("number"), meta.value(i)},
                            {QStringLiteral("string"), enumToStr(value)},
                            {QStringLiteral("role"), role(value)}});
  }
  return list;
}

template <typename E>
std::unordered_set<E> ToSet(const QList<E>& values) {
  // Duplicates merge here. A number that is no value of E stays in the set but matches no key, so
  // it excludes nothing.
  return std::unordered_set<E>(values.begin(), values.end());
}

}  // namespace

EnumTranslator::EnumTranslator() {
  using C = CombinedVariableType;
  // Must be filled before the list below is built, because the lambda reads it. The roles repeat
  // the enumerator names except for DeviceGPI and DeviceGPO, which become "GPI" and "GPO".
  combinedVariableRoles_ = {
      {int(C::DeviceEnabled), QStringLiteral("DeviceEnabled")},
      {int(C::DeviceTitle), QStringLiteral("DeviceTitle")},
      {int(C::DeviceConnectionState), QStringLiteral("DeviceConnectionState")},
      {int(C::DeviceType), QStringLiteral("DeviceType")},
      {int(C::DeviceMicGain), QStringLiteral("DeviceMicGain")},
      {int(C::DeviceSpeakerGain), QStringLiteral("DeviceSpeakerGain")},
      {int(C::DeviceHeadsetMicGain), QStringLiteral("DeviceHeadsetMicGain")},
      {int(C::DeviceHeadsetSpeakerGain), QStringLiteral("DeviceHeadsetSpeakerGain")},
      {int(C::DeviceGPI), QStringLiteral("GPI")},
      {int(C::DeviceGPO), QStringLiteral("GPO")},
      {int(C::DeviceLifetime), QStringLiteral("DeviceLifetime")},
      {int(C::AbonentEnabled), QStringLiteral("AbonentEnabled")},
      {int(C::AbonentTitle), QStringLiteral("AbonentTitle")},
      {int(C::AbonentLifetime), QStringLiteral("AbonentLifetime")},
      {int(C::InConnectionAbonentConnectState), QStringLiteral("InConnectionAbonentConnectState")},
      {int(C::InConnectionAbonentOperationMode), QStringLiteral("InConnectionAbonentOperationMode")},
      {int(C::InConnectionAbonentRole), QStringLiteral("InConnectionAbonentRole")},
      {int(C::InConnectionAbonentSlot), QStringLiteral("InConnectionAbonentSlot")},
      {int(C::InConnectionAbonentLifetime), QStringLiteral("InConnectionAbonentLifetime")},
      {int(C::InConnectionAbonentPartnerName), QStringLiteral("InConnectionAbonentPartnerName")},
      {int(C::InConnectionChannelMicGain), QStringLiteral("InConnectionChannelMicGain")},
      {int(C::InConnectionChannelSpeakerGain), QStringLiteral("InConnectionChannelSpeakerGain")},
  };
  // A value that is neither excluded here nor present in the map stays in the list with an empty
  // role, so a new enumerator needs an entry in one of the two.
  combinedVariableTypeList_ = BuildRoleList<C>(
      {C::Unknown, C::ConnectionTitle, C::ConnectionCommutationType, C::ConnectionBlockState,
       C::ConnectionActivityState, C::ConnectionAuthor, C::ConnectionLifetime, C::ServerOperationState},
      [this](C value) { return combinedVariableRoles_.value(static_cast<int>(value)); });

  using A = EAuditActionType;
  // Again filled before the list that reads it. A role can differ wholly from its enumerator here:
  // Authorization gives "login".
  auditActionRoles_ = {
      {int(A::Authorization), QStringLiteral("login")},
      {int(A::Logout), QStringLiteral("logout")},
      {int(A::CreateUser), QStringLiteral("user_creation")},
      {int(A::DeleteUser), QStringLiteral("user_deletion")},
      {int(A::ChangeUserRole), QStringLiteral("user_role_change")},
      {int(A::ChangeUserName), QStringLiteral("user_name_change")},
      {int(A::ChangeUserPassword), QStringLiteral("user_password_change")},
      {int(A::ResetUserPassword), QStringLiteral("user_password_reset")},
      {int(A::AbonentEnableDBLogging), QStringLiteral("abonent_enable_db_logging")},
      {int(A::LoginDoppelgangerVq5xx), QStringLiteral("login_doppelganger_vq5xx")},
      {int(A::NotAuditEvent), QStringLiteral("NotAuditEvent")},
  };
  auditActionTypeList_ = BuildRoleList<A>(
      {A::NotAuditEvent}, [this](A value) { return auditActionRoles_.value(static_cast<int>(value)); });
}

EnumTranslator::~EnumTranslator() = default;

QVariantList EnumTranslator::getAllIntercomCommutationType() const {
  // Nothing is excluded. The UI value is mapped to its core counterpart first, since the name
  // function takes the core enum.
  return BuildRoleList<IntercomCommutationType>({}, [](IntercomCommutationType value) {
    return QtCommon::WStringToQString(
        core::IntercomCommutationTypeToString(intercomCommutationTypeMap().ToCore(value)));
  });
}

QVariantList EnumTranslator::getFreeChannelSlotTypesExcept(const QList<EFreeChannelSlotType>& exclude_types) const {
  return BuildRoleList<EFreeChannelSlotType>(ToSet(exclude_types), [](EFreeChannelSlotType value) {
    return QtCommon::WStringToQString(core::FreeChannelSlotTypeToString(freeChannelSlotTypeMap().ToCore(value)));
  });
}

QVariantList EnumTranslator::getDeviceTypesSortedExcept(const QList<DeviceType>& exclude_devices) const {
  QVariantList list = BuildRoleList<DeviceType>(ToSet(exclude_devices), [](DeviceType value) {
    return QtCommon::WStringToQString(core::DeviceTypeToString(deviceTypeMap().ToCore(value)));
  });
  // The order follows the display text, not the role or the number, so it changes with the
  // language. Entries with equal texts may come in either order, as std::sort is not stable.
  std::sort(list.begin(), list.end(), &EnumConvert::lessByText);
  return list;
}

}  // namespace CorvaneCommon::Ui
