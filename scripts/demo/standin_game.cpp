// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the game on Windows: notes its start in "departs", plays until a file "fin"
// appears (a minute at most), saves in the first free slot, and notes its end in "arrets", all
// in its current folder, which is the game folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main() {
    std::ofstream("departs", std::ios::app) << "depart\n";
    for (int tick = 0; tick < 600 && !std::filesystem::exists("fin"); ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::error_code error;
    std::filesystem::remove("fin", error);
    for (int slot = 0; slot <= 14; ++slot) {
        const std::string name = "savegame." + std::to_string(slot);
        if (!std::filesystem::exists(name, error)) {
            std::ifstream from("savegame.0", std::ios::binary);
            std::ofstream(name, std::ios::binary) << from.rdbuf();
            break;
        }
    }
    std::ofstream("arrets", std::ios::app) << "fin\n";
    return 0;
}
