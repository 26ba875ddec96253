/*
 * Lets UI settings be stored as text: unknown names read as the table's default, while the
 * optional overloads of UiLanguage and WindowBehavior return no value instead.
 */
#pragma once
// Desktop-side enumerations kept by name in stored records.

#include <cstdint>

#include "intercom/enum_name_table.h"

namespace CorvaneCommon {

enum class UiLanguage : int32_t { en = 0, ru = 1 };
ORV_ENUM_NAME_LOOKUPS(UiLanguage)
ORV_ENUM_OPTIONAL_LOOKUP(UiLanguage)

enum class WindowBehavior : int32_t { Ordinary = 0, Modal = 1, StaysOnTop = 2 };
ORV_ENUM_NAME_LOOKUPS(WindowBehavior)
ORV_ENUM_OPTIONAL_LOOKUP(WindowBehavior)

enum class DefaultOrSquares : int32_t { Default = 0, Squares = 1 };
ORV_ENUM_NAME_LOOKUPS(DefaultOrSquares)

}  // namespace CorvaneCommon
