// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a fuzz target ends on a broken property: the description, then an abort, which libFuzzer
// takes for a crash and keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

inline int ReportProblem(const std::string& problem) {
    if (!problem.empty()) {
        std::fprintf(stderr, "Broken property: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
