// SPDX-License-Identifier: MIT
#include "app/commandline.h"
#include "app/startup.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (const auto exitCode = commandline::answerInformationRequest(argc, argv, stdout, stderr))
        return *exitCode;
    return runApplication(argc, argv);
}
