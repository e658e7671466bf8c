#pragma once

#include <QString>

// The application's title: its name on the desktop and the caption of the
// error box. The main window's own caption is separate.
namespace title {

// The title for an executable at path: the file name without its directory,
// cut at its first dot, every character after the first in lower case.
// "MyApp.exe" gives "Myapp", ".tool.exe" gives "".
QString fromExecutablePath(const QString &path);

// The title of the running application, empty until set.
QString current();
void setCurrent(const QString &title);

} // namespace title
