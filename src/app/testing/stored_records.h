#pragma once
// Records written into a program folder's storage before the program starts, the way its own
// storage writes them.
#include <string>
#include <vector>

#include "core/key_storage.h"

namespace app_testing {

// Writes `records` into `folder` (with its backup folder); false when the folder could not be
// used as a storage or the writes did not finish.
bool StoreRecords(const std::string& folder, const std::vector<Storage::KeyValuePair>& records);

}  // namespace app_testing
