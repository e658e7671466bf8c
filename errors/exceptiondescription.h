// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <string>

// What the boxes say about an exception: its class name and its 8-bit
// message. The program's own exceptions name themselves; any other exception
// is described by its type and, where it has one, its what() text; memory
// running out (std::bad_alloc) reads "Out of memory".
struct ExceptionDescription {
    std::string className;
    std::string message;
};

ExceptionDescription describeException(const std::exception_ptr &failure);

// The text shown for an exception that carries no message of its own.
inline constexpr const char *kUnknownExceptionMessage = "Unknown exception";

// The text shown when memory ran out.
inline constexpr const char *kOutOfMemoryMessage = "Out of memory";
