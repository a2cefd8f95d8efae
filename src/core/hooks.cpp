// SPDX-License-Identifier: GPL-3.0-or-later
#include "hooks.h"

#include <chrono>
#include <future>
#include <system_error>
#include <utility>

namespace core {
namespace {
// How long the window may wait between two turns while the disk works.
constexpr std::chrono::milliseconds kDiskTurn{1};

YieldHook& YieldHookSlot() {
    static YieldHook hook;
    return hook;
}
TrashHook& TrashHookSlot() {
    static TrashHook hook;
    return hook;
}
} // namespace

void SetYieldHook(YieldHook hook) {
    YieldHookSlot() = std::move(hook);
}

void SetTrashHook(TrashHook hook) {
    TrashHookSlot() = std::move(hook);
}

void Yield() {
    if (const auto& hook = YieldHookSlot()) {
        hook();
    }
}

int WhileYielding(const std::function<int()>& work) {
    std::future<int> done;
    try {
        done = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return work(); // no thread to be had: the window waits
    }
    while (done.wait_for(kDiskTurn) != std::future_status::ready) {
        Yield();
    }
    return done.get();
}

bool HasTrash() {
    return static_cast<bool>(TrashHookSlot());
}

std::optional<std::string> MoveToTrash(const std::string& path, const std::string& original) {
    const auto& hook = TrashHookSlot();
    return hook ? hook(path, original) : std::nullopt;
}

std::optional<std::string> MoveToTrash(const std::string& path) {
    return MoveToTrash(path, path);
}

} // namespace core
