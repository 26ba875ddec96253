#pragma once
// The pattern a whole IPv4 address in dotted decimal matches; the settings' address fields use it.
#include <QRegularExpression>

namespace CrvDesktop::Ui {

const QRegularExpression& Ipv4Pattern();

}  // namespace CrvDesktop::Ui
