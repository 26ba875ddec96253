#include "media/user_attribute_kind.h"

#include "name_table.h"

namespace media {

namespace {
// Never destroyed, so lookups from other static destructors stay valid until exit.
const impl::NameTable& Table() {
  static const auto* table = new impl::NameTable({{1, L"Categories"}, {2, L"Artists"}, {3, L"Authors"}});
  return *table;
}
// Built during static initialisation.
[[maybe_unused]] const impl::NameTable& kBuiltAtStart = Table();
}  // namespace

std::wstring UserAttributeKindToString(uint32_t kind) { return Table().ToString(kind); }

}  // namespace media
