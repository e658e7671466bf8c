// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

namespace windowicon {

// The window icon in every size the program carries, so that a panel or a
// task switcher at any scale finds a sharp one. Read from the PNGs in the
// program's resources, whose name tells Qt the format: Qt's own PNG reader
// reads them, and Qt loads no image-format plugin.
QIcon icon();

} // namespace windowicon
