// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The application's name: its name on the desktop (Qt's application name)
// and the caption of the error box. The main window's own caption is
// separate.
namespace applicationname {

// The name for an executable at path: the file name without its directory,
// cut at its first dot, every character after the first in lower case.
// "MyApp.exe" gives "Myapp", ".tool.exe" gives "".
QString fromExecutablePath(const QString &path);

} // namespace applicationname
