// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's trash (the recycle bin on Windows), handed to the core as its trash hook.
#include <optional>
#include <string>

namespace toolkit {

// Moves a file to the trash and answers the path it has there; nothing when there is no trash
// for it, and the file is then where it was.
std::optional<std::string> MoveToTrash(const std::string& path);

} // namespace toolkit
