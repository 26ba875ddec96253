/*
 * Looks once for a UTF-8 locale from a fixed list of names, falls back to the environment's
 * locale, then the classic one, and keeps the outcome with a readable message for later callers.
 */
#include "base/utf8_locale.h"

#include <clocale>
#include <locale>
#include <stdexcept>

namespace cmn {
namespace {

struct Utf8LocaleRecord {
  bool found = false;
  std::locale locale;
  std::string message;
};

Utf8LocaleRecord MakeRecord() {
  Utf8LocaleRecord r;
  std::string notes;
  for (const char* name : {".utf8", "en_US.utf8", "ru_RU.utf8", "C.UTF-8"}) {
    try {
      r.locale = std::locale(name);
      r.found = true;
      break;
    } catch (const std::runtime_error&) {
      notes += std::string(" '") + name + "' locale not found.";
    }
  }
  if (!r.found) {
    // This also changes the process-wide C locale; null means the environment's locale could not
    // be set, and "C" is tried.
    const char* current = setlocale(LC_ALL, "");
    try {
      r.locale = std::locale(current ? current : "C");
    } catch (const std::runtime_error&) {
      r.locale = std::locale::classic();
    }
    r.message = "Init UTF-8 locale FAIL :" + notes + " Select current locale.";
  } else {
    r.message = "Init UTF-8 locale OK :" + notes;
  }
  r.message += " Selected Locale: " + r.locale.name();
  return r;
}

}  // namespace

bool GetUtf8LocaleStatus(std::string* message) {
  // Initialised on the first call only, also with several threads calling.
  static const Utf8LocaleRecord record = MakeRecord();
  if (message) *message = record.message;
  return record.found;
}

}  // namespace cmn
