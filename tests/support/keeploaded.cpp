// SPDX-License-Identifier: MIT
// Preloaded into the sanitized programs that the tests start: a dlclose()
// that leaves every library loaded. LeakSanitizer looks for leaks only at
// exit; a library that a program loaded and unloaded before then (Mesa's
// driver, which Qt's Wayland platform loads through EGL) has left its
// allocations without a module name to suppress them by, and without the
// globals that pointed to them.
extern "C" int dlclose(void *)
{
    return 0;
}
