// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boundary between the program's single-byte text and Qt's strings.
#include <QString>
#include <string>
#include <string_view>

namespace toolkit {

QString ToQ(std::string_view ansi);
// Characters outside the code page become '?'.
std::string FromQ(const QString& text);

} // namespace toolkit
