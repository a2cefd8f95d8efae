// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Index texts as the reindexing reads them, and the checked conversions it needs.
#include <cstdint>
#include <string_view>

namespace core {

// True when the text is not empty, is not "-" alone, and holds only digits and "-". It does
// not tell whether the text converts: "5-3" passes.
bool IsIndexText(std::string_view text);

// The text as a signed 32-bit integer; ConversionError when it is not one.
std::int32_t ToInt32(std::string_view text);

// A value as a save number; RangeError outside 0 to 65535.
std::uint16_t ToSaveNumber(std::int64_t value);

} // namespace core
