// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's trash (the recycle bin on Windows), handed to the core as its trash hook.
#include <optional>
#include <string>

namespace toolkit {

// Moves the file `path` to the trash as if `original` had been deleted, and answers the path
// it has there; nothing when there is no trash for it, and the file is then where it was.
std::optional<std::string> MoveToTrash(const std::string& path, const std::string& original);

} // namespace toolkit
