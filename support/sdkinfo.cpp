/*
 * Parses SDK folder names of the form "sdk-" major.minor.patch "#" tag into SDKInfo, from a folder
 * path or from an archive member name. Both paths go through initVersion, which changes the fields
 * only after every part has parsed. sdkInfolist scans the repository folder, keeps the entries
 * whose names parse, and sorts them newest first with the version order.
 */
#include "sdkinfo.h"
#include "dirsep.h"
#include "sdkdir.h"

#include <QDir>
#include <algorithm>

static bool parseNumber(const QString &text, unsigned *value)
{
    // An empty part fails here, so a name such as "sdk-1..2#t" is rejected.
    if (text.isEmpty())
        return false;
    bool ok = false;
    *value = text.toUInt(&ok, 10);
    return ok;
}

bool SDKInfo::initVersion(const QString &folderName)
{
    if (!folderName.startsWith(QLatin1String("sdk-")))
        return false;
    // The search starts at index 4, just after "sdk-"; for "sdk-2.4.1#r1234", dot1 = 5, dot2 = 7
    // and hash = 9, giving 2, 4, 1 and the tag "r1234".
    const int dot1 = folderName.indexOf(QLatin1Char('.'), 4);
    if (dot1 < 0)
        return false;
    const int dot2 = folderName.indexOf(QLatin1Char('.'), dot1 + 1);
    if (dot2 < 0)
        return false;
    // The tag is everything after the first '#' that follows the patch, so it may itself contain
    // dots or further '#'.
    const int hash = folderName.indexOf(QLatin1Char('#'), dot2 + 1);
    if (hash < 0)
        return false;
    unsigned ma, mi, pa;
    if (!parseNumber(folderName.mid(4, dot1 - 4), &ma)
        || !parseNumber(folderName.mid(dot1 + 1, dot2 - dot1 - 1), &mi)
        || !parseNumber(folderName.mid(dot2 + 1, hash - dot2 - 1), &pa))
        return false;
    const QString t = folderName.mid(hash + 1);
    if (t.isEmpty())
        return false;
    // All fields are assigned together, only after every check has passed.
    version = folderName.mid(4);
    major = ma;
    minor = mi;
    patch = pa;
    tag = t;
    return true;
}

bool SDKInfo::init(const QString &folderPath)
{
    if (folderPath.isEmpty())
        return false;
    // Trailing '/' and '\' are skipped, so "/repo/sdk-1.0.0#a/" yields the name "sdk-1.0.0#a";
    // without any '/', slash is -1 and the whole text is the name.
    int end = folderPath.size();
    while (end > 0 && (folderPath.at(end - 1) == QLatin1Char('/') || folderPath.at(end - 1) == QLatin1Char('\\')))
        --end;
    const int slash = folderPath.lastIndexOf(QLatin1Char('/'), end - 1);
    const QString name = folderPath.mid(slash + 1, end - slash - 1);
    if (!initVersion(name))
        return false;
    path = folderPath;
    return true;
}

bool SDKInfo::initFromArchivedFileName(const QString &memberName)
{
    const int slash = memberName.indexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? memberName : memberName.left(slash);
    if (!initVersion(name))
        return false;
    // The path is built from the repository folder whether or not that SDK folder exists yet.
    path = Tools::ensureDirectorySeparator(Tools::vantrelSDKRepositoryDir()) + name;
    return true;
}

bool SDKInfo::operator<(const SDKInfo &other) const
{
    if (major != other.major)
        return major < other.major;
    if (minor != other.minor)
        return minor < other.minor;
    if (patch != other.patch)
        return patch < other.patch;
    // Tags compare as texts, so "r10" sorts before "r9".
    return tag < other.tag;
}

QList<SDKInfo> SDKInfo::sdkInfolist()
{
    QList<SDKInfo> list;
    const QString repository = Tools::vantrelSDKRepositoryDir();
    const QDir dir(repository);
    if (!dir.exists())
        return list;
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::Readable | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        SDKInfo info;
        if (info.init(Tools::ensureDirectorySeparator(repository) + entry))
            list.append(info);
    }
    // Swapping the arguments sorts newest first; stable_sort keeps equal versions, such as
    // "01.0.0#a" and "1.0.0#a", in listing order.
    std::stable_sort(list.begin(), list.end(),
                     [](const SDKInfo &a, const SDKInfo &b) { return b < a; });
    return list;
}

QStringList SDKInfo::sdkList()
{
    QStringList versions;
    const QList<SDKInfo> list = sdkInfolist();
    for (const SDKInfo &info : list)
        versions.append(info.version);
    return versions;
}
