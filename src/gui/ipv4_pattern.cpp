/*
 * Builds the expression once, on first use; octets run 0 to 255, leading zeros pass.
 */
#include "ipv4_pattern.h"

namespace CrvDesktop::Ui {

const QRegularExpression& Ipv4Pattern() {
  static const QRegularExpression pattern(QStringLiteral(
      "^(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)(\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)){3}$"));
  return pattern;
}

}  // namespace CrvDesktop::Ui
