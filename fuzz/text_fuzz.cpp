// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/checks.h"
#include "report.h"

#include <cstddef>
#include <cstdint>

// The input is passed as a view, uncopied and unterminated: size alone bounds it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ReportProblem(fuzz::CheckText({reinterpret_cast<const char*>(data), size}));
}
