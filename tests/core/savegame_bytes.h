// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a savegame as the game writes it: the scene name (DOS code page, padded with
// NUL), the save number low byte first, then the game's data.
#include <cstdint>
#include <string>

inline std::string SavegameBytes(const std::string& scene, std::uint16_t number,
                                 const std::string& data = {}) {
    std::string bytes = scene.substr(0, 75);
    bytes.resize(75, '\0');
    bytes += static_cast<char>(number & 0xFF);
    bytes += static_cast<char>(number >> 8);
    return bytes + data;
}
