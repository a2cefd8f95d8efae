// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers.h"

#include "errors.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace core {

bool IsIndexText(std::string_view text) {
    return !text.empty() && text != "-" && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-';
    });
}

std::int32_t ToInt32(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is checked too: "5-3"
    // would otherwise give 5. A value beyond 32 bits, such as "2147483648", sets the error.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        throw ConversionError(std::string(text));
    }
    return value;
}

std::uint16_t ToSaveNumber(std::int64_t value) {
    // The check is made on the 64-bit value because the cast would wrap silently, turning 65536
    // into 0.
    if (value < 0 || value > 65535) {
        throw RangeError();
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace core
