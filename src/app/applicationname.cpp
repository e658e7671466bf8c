// SPDX-License-Identifier: MIT
#include "app/applicationname.h"

namespace applicationname {

QString fromExecutablePath(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.isEmpty())
        return name;

    // The first character stays as it is, whatever its case.
    return name.left(1) + name.mid(1).toLower();
}

} // namespace applicationname
