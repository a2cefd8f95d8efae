// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/checks.h"
#include "report.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

void RemoveFolder() {
    // The error_code overload does not throw, as an exception leaving an exit handler would end
    // the process.
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

// A folder of this process's own, in memory when /dev/shm takes files (a TMPDIR given wins).
std::string MakePrivateFolder() {
    std::string parent = "/dev/shm";
    if (std::getenv("TMPDIR") != nullptr || ::access(parent.c_str(), W_OK) != 0) {
        parent = std::filesystem::temp_directory_path().string();
    }
    std::string folder = parent + "/keldrun-fuzz-XXXXXX";
    // mkdtemp writes over the six X in place, so folder then holds the name of the folder it made.
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    // CheckHeader expects the separator at the end.
    return folder + "/";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Folder() = MakePrivateFolder();
    // Registered after Folder() has built its static string, so at exit the handler runs before
    // that string is destroyed.
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ReportProblem(fuzz::CheckHeader({reinterpret_cast<const char*>(data), size}, Folder()));
}
