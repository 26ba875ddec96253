/*
 * Defines the tables that turn the desktop enums into text and back; names match exactly, and a
 * text with no match reads as the enum's value 0.
 */
#include "intercom/desktop_enums.h"

namespace CorvaneCommon {

ORV_ENUM_NAME_TABLE(UiLanguage, {{UiLanguage::en, L"en"}, {UiLanguage::ru, L"ru"}})

ORV_ENUM_NAME_TABLE(WindowBehavior, {{WindowBehavior::Ordinary, L"Ordinary"},
                                     {WindowBehavior::Modal, L"Modal"},
                                     {WindowBehavior::StaysOnTop, L"StaysOnTop"}})

ORV_ENUM_NAME_TABLE(DefaultOrSquares,
                    {{DefaultOrSquares::Default, L"Default"}, {DefaultOrSquares::Squares, L"Squares"}})

}  // namespace CorvaneCommon
