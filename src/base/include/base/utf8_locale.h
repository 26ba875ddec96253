#pragma once
#include <string>

namespace cmn {

// Whether a UTF-8 locale was found at first use; message (when given) receives the report line
// that the brain writes when it starts. Thread-safe; the locale is not installed globally.
bool GetUtf8LocaleStatus(std::string* message = nullptr);

}  // namespace cmn
