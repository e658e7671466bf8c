// SPDX-License-Identifier: MIT
// Types keys into a KWin Wayland session as a remote-control tool does,
// through KWin's fake input protocol: each argument is a key's evdev code,
// pressed and released in turn. KWin offers the protocol only to a program
// whose desktop entry asks for it (X-KDE-Wayland-Interfaces).
//
//   kwin_type CODE...    exit 0 once KWin has taken every key; 2 without a
//                        Wayland display, 3 where KWin offers no fake input
#include "kwin-fake-input-client.h"
// The protocol's tables, written for C: after the header that gives them
// external linkage, where C++ takes the visibility they ask for from it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "kwin-fake-input-code.h"
#pragma GCC diagnostic pop

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

org_kde_kwin_fake_input *fakeInput = nullptr;

void global(void *, wl_registry *registry, std::uint32_t name, const char *interface,
            std::uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        fakeInput = static_cast<org_kde_kwin_fake_input *>(wl_registry_bind(
            registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 4u)));
}

void globalRemove(void *, wl_registry *, std::uint32_t) {}

constexpr wl_registry_listener kListener{global, globalRemove};

constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;

} // namespace

int main(int argc, char **argv)
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_type: no Wayland display\n");
        return 2;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, nullptr);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        std::fprintf(stderr, "kwin_type: KWin offers no fake input to this program\n");
        return 3;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "tests", "typing as a user would");
    if (wl_display_roundtrip(display) < 0)
        return 1;
    for (int i = 1; i < argc; ++i) {
        const auto code = std::uint32_t(std::strtoul(argv[i], nullptr, 10));
        org_kde_kwin_fake_input_keyboard_key(fakeInput, code, kPressed);
        org_kde_kwin_fake_input_keyboard_key(fakeInput, code, kReleased);
        // One key at a time, each taken before the next, at a typist's pace.
        if (wl_display_roundtrip(display) < 0)
            return 1;
        ::usleep(20000);
    }
    wl_display_disconnect(display);
    return 0;
}
