// SPDX-License-Identifier: GPL-3.0-or-later
// Fills a folder with what a player's game folder holds: savegames with real headers (scene
// names in the DOS code page, with its accents, and save numbers), a few archives, and a
// stand-in for the game's executable.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

struct Save {
    const char* scene;       // DOS code page 437
    const char* archiveName; // what the program would name its archive, or nullptr
    std::uint16_t number;
};

// \x82 e acute, \x8A e grave, \x85 a grave, \x87 c cedilla, \x93 o circumflex, \x8C i circumflex
constexpr std::array kSaves = {
    Save{"Le pont de Keldrun", nullptr, 3},
    Save{"La crypte des rois", nullptr, 12},
    Save{"For\x88t d'Ombreval", nullptr, 27},
    Save{"Ch\x83teau de la r\x82sistance", nullptr, 45},
    Save{"Le ma\x8Ctre des \x8Ales", nullptr, 101},
    Save{"Gla\x87ons du Nord", nullptr, 345},
    Save{"Tour \x85 l'aube", nullptr, 1024},
};

constexpr std::array kArchives = {
    Save{"Le village", "Le village.001", 1},
    Save{"La crypte des rois", "La crypte des rois.010", 10},
    Save{"Chateau de la resistance", "Chateau de la resistance.044", 44},
    Save{"St. Jean des marais", "St. Jean des marais.200", 200},
};

std::string Savegame(const Save& save, std::size_t gameBytes) {
    std::string bytes(77, '\0');
    const std::string scene = save.scene;
    bytes.replace(0, scene.size(), scene);
    bytes[75] = static_cast<char>(save.number & 0xFF);
    bytes[76] = static_cast<char>(save.number >> 8);
    for (std::size_t i = 0; i < gameBytes; ++i) {
        bytes += static_cast<char>((i * 131 + save.number) & 0xFF);
    }
    return bytes;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
    if (std::filesystem::exists(path)) {
        return; // a player's file is never replaced
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: make_demo_folder FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder / "Archives");
    const int slots[] = {0, 1, 2, 4, 5, 9, 14};
    for (std::size_t i = 0; i < kSaves.size(); ++i) {
        Write(folder / ("savegame." + std::to_string(slots[i])),
              Savegame(kSaves[i], 20000 + i * 9000));
    }
    for (const auto& archive : kArchives) {
        Write(folder / "Archives" / archive.archiveName, Savegame(archive, 30000));
    }
    const auto game = folder / "keldrun4.exe";
    Write(game, "#!/bin/sh\n"
                "# Stands in for the game: plays a little, then saves in the first free slot.\n"
                "echo \"Keldrun joue dans $(pwd)\"\n"
                "sleep 3\n"
                "for n in 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do\n"
                "  if [ ! -e \"savegame.$n\" ]; then cp savegame.0 \"savegame.$n\"; break; fi\n"
                "done\n");
    std::filesystem::permissions(
        game, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    std::cout << folder.string() << '\n';
    return 0;
}
