// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boundary between the program's single-byte text and Qt's strings.
#include <QString>
#include <string>
#include <string_view>

namespace toolkit {

// As the eye sees it: kept bytes of a disk name are shown, never turned back into a name.
QString ToQ(std::string_view ansi);
// Characters outside the code page become '?'.
std::string FromQ(const QString& text);
// A path as Qt's file functions take it: the bytes the disk has for it.
QString PathToQ(std::string_view ansiPath);

} // namespace toolkit
