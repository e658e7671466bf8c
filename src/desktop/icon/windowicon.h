// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace windowicon {

// The window icon in every size the program carries, so that a panel or a
// task switcher at any scale finds a sharp one. Made from pixels compiled
// in: no image is decoded, and Qt loads no image-format plugin.
QIcon icon();

} // namespace windowicon
