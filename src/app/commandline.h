// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <optional>

// The two options every Linux program answers, handled before the
// application object exists so that they need no display: --help and
// --version print to standard output and the program ends without a window.
// Every other argument is ignored, as is everything after "--", and Qt never
// sees any of them.
namespace commandline {

// When the arguments ask for help or the version (the first such option
// counts), writes the answer to out and returns the exit code: 0, or 1 when
// the answer could not be written (a full disk, a closed pipe), after saying
// so on errors. Otherwise writes nothing and returns no value: the program
// starts as usual.
std::optional<int> answerInformationRequest(int argc, const char *const *argv, std::FILE *out,
                                            std::FILE *errors);

} // namespace commandline
