// SPDX-License-Identifier: MIT
#include "lines/exceptions.h"

#include <cerrno>

namespace {

std::string genericMessage(int code)
{
    return "I/O error " + std::to_string(code);
}

std::string tableMessage(int code)
{
    switch (code) {
    case InOutCode::FileNotFound:
        return "File not found";
    case InOutCode::InvalidFilename:
        return "Invalid filename";
    case InOutCode::TooManyOpenFiles:
        return "Too many open files";
    case InOutCode::AccessDenied:
        return "File access denied";
    case InOutCode::ReadBeyondEnd:
        return "Read beyond end of file";
    case InOutCode::DiskFull:
        return "Disk full";
    case InOutCode::InvalidNumericInput:
        return "Invalid numeric input";
    default:
        return genericMessage(code);
    }
}

} // namespace

EInOutError EInOutError::fromCode(int code)
{
    return EInOutError(code, tableMessage(code));
}

EInOutError EInOutError::fromErrno(int errnoValue)
{
    // Map by condition, never by number: errno 5 is EIO, not "access denied".
    switch (errnoValue) {
    case ENOENT:
        return fromCode(InOutCode::FileNotFound);
    case ENOTDIR:
        return fromCode(InOutCode::InvalidFilename);
    case EMFILE:
    case ENFILE:
        return fromCode(InOutCode::TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
        return fromCode(InOutCode::AccessDenied);
    default:
        return EInOutError(errnoValue, genericMessage(errnoValue));
    }
}
