// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user is told of an operating system's error number: the cause in a few French
// words, for the messages that name a file and why it was left alone.
#include <QString>

namespace keldrun {

QString CauseOf(int error);

} // namespace keldrun
