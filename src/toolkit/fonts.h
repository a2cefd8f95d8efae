// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QFont>

namespace toolkit {

// The desktop font of the windows' layouts, or the closest metric match installed.
QFont DesktopFont(int pixelSize);

} // namespace toolkit
