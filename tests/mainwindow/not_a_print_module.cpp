// SPDX-License-Identifier: GPL-3.0-or-later
// A library in the print module's place that is not one: it lacks the entry point.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int KeldrunSomethingElse() {
    return 0;
}
