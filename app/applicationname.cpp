#include "app/applicationname.h"

namespace applicationname {

namespace {

// A name holds at most 255 characters; a longer one derived from the
// executable's name is cut to that length.
constexpr qsizetype kMaxLength = 255;

} // namespace

QString fromExecutablePath(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.isEmpty())
        return name;

    // The first character stays as it is, whatever its case.
    QString result = name.left(1) + name.mid(1).toLower();
    result.truncate(kMaxLength);
    return result;
}

} // namespace applicationname
