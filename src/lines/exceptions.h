// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <exception>

// The program's failures. Each carries an 8-bit message, shown byte for byte,
// and names its own class for the start-up failure box.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }
    virtual const char *className() const noexcept { return "Exception"; }

private:
    std::string message_;
};

// A failed file operation: the error code and the message that goes with it.
// Made only on the way to an error box, so built small (cold).
class EInOutError : public Exception {
public:
    // The message for a code of the table below ("File not found", ...).
    [[gnu::cold]] static EInOutError fromCode(int code);
    // The failure of an operating-system call, from its errno. The conditions
    // that have a code of their own (missing file, missing directory, too many
    // open files, access denied) get it; any other error keeps its errno and
    // is reported as "I/O error N".
    [[gnu::cold]] static EInOutError fromErrno(int errnoValue);

    int errorCode() const noexcept { return errorCode_; }
    const char *className() const noexcept override { return "EInOutError"; }

private:
    EInOutError(int code, std::string message) : Exception(std::move(message)), errorCode_(code) {}

    int errorCode_;
};

// The text view did not take an appended line whole.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
    const char *className() const noexcept override { return "EOutOfResources"; }
};

// The data file holds more lines than the store has slots.
class ETooManyLines : public Exception {
public:
    using Exception::Exception;
    const char *className() const noexcept override { return "ETooManyLines"; }
};

// A line of the data file is longer than a slot may hold.
class ELineTooLong : public Exception {
public:
    using Exception::Exception;
    const char *className() const noexcept override { return "ELineTooLong"; }
};

// The codes that have a message of their own; any other code reads
// "I/O error N".
namespace InOutCode {
inline constexpr int FileNotFound = 2;
inline constexpr int InvalidFilename = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
inline constexpr int DiskFull = 101;
inline constexpr int InvalidNumericInput = 106;
} // namespace InOutCode
