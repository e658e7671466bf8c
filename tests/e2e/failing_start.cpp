// SPDX-License-Identifier: MIT
// zorvi's start-up with a main window that cannot be made, as when its stored
// layout is missing: the "Application Error" box, then exit code 1.
#include "app/startup.h"
#include "lines/exceptions.h"

namespace {

class EResNotFound : public Exception {
public:
    using Exception::Exception;
    const char *className() const noexcept override { return "EResNotFound"; }
};

} // namespace

int main(int argc, char **argv)
{
    return runApplication(argc, argv, []() -> std::unique_ptr<QWidget> {
        throw EResNotFound("Resource TForm1 not found");
    });
}
