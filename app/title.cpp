#include "title.h"

namespace title {

namespace {

// Titles are read back from a caption that holds at most 255 characters.
constexpr qsizetype kMaxLength = 255;

QString &stored()
{
    static QString value;
    return value;
}

} // namespace

QString fromExecutablePath(const QString &path)
{
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.isEmpty())
        return name;

    // The first character stays as it is, even when it takes two UTF-16 units.
    const qsizetype firstLength = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    QString result = name.left(firstLength) + name.mid(firstLength).toLower();
    result.truncate(kMaxLength);
    return result;
}

QString current()
{
    return stored();
}

void setCurrent(const QString &title)
{
    stored() = title;
}

} // namespace title
