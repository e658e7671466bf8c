// SPDX-License-Identifier: MIT
#pragma once

#include "errors/failure.h"

#include <QString>

#include <cstdint>
#include <string>

// The start-up failure box: shown when the main window could not be made,
// after which the program ends with exit code 1. It belongs to no window.
namespace startupfailure {

inline constexpr const char *kCaption = "Application Error";

// "Exception <class> in module <module> at <position>.\r\n<message><.>\r\n",
// the position as eight upper-case hex digits, the message's bytes as
// Latin-1, and a "." after a message that is not empty and does not end in
// one.
QString boxText(const std::string &className, const QString &moduleName, std::uint32_t position,
                const std::string &message);

// Shows the box for the failure and returns once the user has dismissed it.
// position: where in the executable the failing start-up step lies.
void show(const Failure &failure, std::uint32_t position) noexcept;

} // namespace startupfailure
