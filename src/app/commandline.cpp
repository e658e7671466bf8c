// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include "lines/readlines.h"

#include <string>
#include <string_view>

namespace commandline {

namespace {

// The text of --help; the data file is named as the reader names it.
std::string helpText()
{
    return std::string("Usage: zorvi [--help | --version]\n"
                       "\n"
                       "Opens a window with the buttons Read and Display and a text view.\n"
                       "Read loads the lines of the file ")
           + lines::kDataFileName
           + " in the current working\n"
             "directory; Display adds them to the end of the view. Every failure is\n"
             "shown in a message box, and the program goes on.\n"
             "\n"
             "      --help     show this help and exit\n"
             "      --version  show the version and exit\n"
             "\n"
             "Any other argument is ignored.\n"
             "\n"
             "Exit status: 0 when the window is closed; 1 when the window cannot be\n"
             "made or this text cannot be written.\n"
             "\n"
             "See zorvi(1) for more.\n";
}

enum class Request { None, Help, Version };

Request requestIn(int argc, const char *const *argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "--help")
            return Request::Help;
        if (argument == "--version")
            return Request::Version;
    }
    return Request::None;
}

} // namespace

std::optional<int> answerInformationRequest(int argc, const char *const *argv, std::FILE *out,
                                            std::FILE *errors)
{
    const Request request = requestIn(argc, argv);
    if (request == Request::None)
        return std::nullopt;

    if (request == Request::Help)
        std::fputs(helpText().c_str(), out);
    else
        std::fprintf(out, "zorvi %s\n", ZORVI_VERSION);
    // Standard output is buffered: a write that fails may show only here.
    if (std::fflush(out) == 0 && !std::ferror(out))
        return 0;
    std::fputs("zorvi: cannot write to standard output\n", errors);
    return 1;
}

} // namespace commandline
