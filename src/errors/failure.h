// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <utility>

// A failure as the boxes tell it: the kind of exception that ended the work
// (its class name, for the start-up failure box) and its 8-bit message. An
// exception becomes one where it is caught, in failureOf(); from there on
// the failure travels as a value, across threads too, and is never thrown
// again.
struct Failure {
    std::string kind;
    std::string message;
};

// The text shown for an exception that carries no message of its own.
inline constexpr const char *kUnknownExceptionMessage = "Unknown exception";

// The text shown when memory ran out.
inline constexpr const char *kOutOfMemoryMessage = "Out of memory";

// The failure that the exception being handled describes: the program's own
// exceptions name themselves; any other exception is described by its type
// and, where it has one, its what() text; memory running out
// (std::bad_alloc) reads "Out of memory". Called only inside a catch block.
Failure describeCurrentException() noexcept;

// Runs work and returns the failure that ended it, or nothing: the one place
// where the program catches exceptions.
template <class Work>
std::optional<Failure> failureOf(Work &&work) noexcept
{
    try {
        std::forward<Work>(work)();
        return std::nullopt;
    } catch (...) {
        return describeCurrentException();
    }
}
