// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Errors that end an event handler and reach the user through the application-wide error
// report. Their texts are Windows-1252, like all text inside the program.
#include "text.h"

#include <stdexcept>
#include <string>

namespace core {

class AppError : public std::runtime_error {
public:
    // The text is kept as it will be shown: what() ends at a NUL, and a name of the disk may
    // hold one as the mark of a kept byte.
    explicit AppError(const std::string& text) : std::runtime_error(ForTheEye(text)) {}
};

// An index or a value stored into a narrower integer is out of its range.
class RangeError : public AppError {
public:
    RangeError() : AppError("Erreur de v\xE9rification d'\xE9tendue") {}
};

// A text that should have been an integer is not one.
class ConversionError : public AppError {
public:
    explicit ConversionError(const std::string& text)
        : AppError("'" + text + "' n'est pas une valeur enti\xE8re correcte") {}
};

// A folder could not be read.
class FolderReadError : public AppError {
public:
    FolderReadError(const std::string& folder, int error)
        : AppError("Impossible de lire le r\xE9pertoire " + folder + " (erreur " +
                   std::to_string(error) + ")") {}
};

} // namespace core
