// SPDX-License-Identifier: GPL-3.0-or-later
// Processes on POSIX systems. A game made for Windows cannot be run by the system itself; it
// is handed to wine when wine is installed.
#include "process.h"

#include "fs.h"
#include "text.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace core {
namespace {

int Spawn(pid_t& pid, const std::string& folder, const std::string& program,
          std::vector<std::string> arguments, bool searchPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int error =
        searchPath ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                   : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// A Windows program begins with the two letters "MZ".
bool IsWindowsProgram(const std::string& path) {
    FileSystem& fs = Fs();
    FileHandle file = kNoFile;
    if (fs.Open(path, OpenMode::Read, file) != 0) {
        return false;
    }
    FileGuard guard(fs, file);
    char mark[2] = {};
    const Transfer read = fs.Read(file, mark, sizeof mark);
    return read.error == 0 && read.bytes == sizeof mark && mark[0] == 'M' && mark[1] == 'Z';
}

} // namespace

GameProcess StartProcess(const std::string& folder, const std::string& name) {
    GameProcess process;
    const auto diskFolder = DiskNameOf(folder);
    const auto diskName = DiskNameOf(name);
    if (!diskFolder || !diskName) {
        process.error = EINVAL; // a lost character: it could name another file
        return process;
    }
    const std::string& nativeFolder = *diskFolder;
    const std::string path = nativeFolder + *diskName;
    pid_t pid = 0;
    // A Windows game goes to wine whatever its permission bits: a folder copied from Windows
    // has programs without the execute permission. Without wine, the system has its say.
    if (IsWindowsProgram(folder + name) &&
        Spawn(pid, nativeFolder, "wine", {"wine", path}, true) == 0) {
        process.handle = pid;
        return process;
    }
    process.error = Spawn(pid, nativeFolder, path, {*diskName}, false);
    if (process.error == 0) {
        process.handle = pid;
    }
    return process;
}

bool HasEnded(GameProcess& process) {
    if (process.handle < 0) {
        return true;
    }
    int status = 0;
    const pid_t done = ::waitpid(static_cast<pid_t>(process.handle), &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) {
        return false;
    }
    process.handle = -1;
    return true;
}

} // namespace core
