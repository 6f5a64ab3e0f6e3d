// kzmkromfs, the stand-in of the SDK's romfs builder: packs files into an
// image (a plain tar archive, see romfs.h) under their paths on the device.
//
//     kzmkromfs [-v...] [-x <pattern>]... -o|--out <image> [--label <label>]
//               { --merge <image> | -D|--destination <path> | -i|--in <path> }...
//
// The arguments are read in order. "-D" with an absolute path sets the
// destination; a relative one names a place below the last absolute
// destination, and an empty one the place that the last absolute destination
// gave to a single file, each for the next "-i" only. "-i" of a folder puts its files below the
// destination; "-i" of a file puts it at the destination, or into it under its
// own name when the destination is "/" or ends in "/". "--merge" adds the
// files of another image. A later file at the same path replaces an earlier
// one; names matching a "-x" pattern are left out of folders. Paths are
// cleaned below "/"; one that climbs above it is refused.

#include "romfs.h"
#include "stubtool.h"

#include "boundedread.h"
#include "namebytes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <dirent.h>

namespace {

const char Tool[] = "kzmkromfs";
const char Usage[] =
    "kzmkromfs [-v...] [-x <pattern>]... -o <image> [--label <label>] "
    "{--merge <image> | -D <path> | -i <path>}...";

// Qt lists a name that it cannot carry unchanged as another name, under
// which no file is found: the file would be left out of the image unseen.
// False, with `error` naming it, when the folder holds such a name.
bool namesUsable(const QString &folder, QString *error)
{
    QByteArray path = QFile::encodeName(folder);
    if (!path.endsWith('/'))
        path += '/';
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return true;
    bool usable = true;
    while (const dirent *entry = ::readdir(dir)) {
        QString name;
        if (!Tools::fileNameFromBytes(path + entry->d_name, &name, error)) {
            usable = false;
            break;
        }
    }
    ::closedir(dir);
    return usable;
}

struct Builder
{
    QList<QRegularExpression> excludes;
    int verbosity = 0;
    QMap<QString, Romfs::Entry> entries;
    qint64 total = 0;
    QString error;

    bool excluded(const QString &name) const
    {
        for (const QRegularExpression &pattern : excludes) {
            if (pattern.match(name).hasMatch())
                return true;
        }
        return false;
    }

    bool addFile(const QString &imagePath, const QString &file)
    {
        Romfs::Entry entry;
        if (!Tools::readBounded(file, StubTool::MaxImageSize, QStringLiteral("a file of an image"), &entry.data,
                                &error))
            return false;
        total += entry.data.size();
        if (total > StubTool::MaxImageSize) {
            error = QStringLiteral("the image would be larger than %1 bytes at %2").arg(StubTool::MaxImageSize).arg(file);
            return false;
        }
        entry.path = imagePath;
        entry.mtime = QFileInfo(file).lastModified().toSecsSinceEpoch();
        if (verbosity > 0)
            StubTool::message(Tool, imagePath + QStringLiteral(" <- ") + file);
        entries.insert(imagePath, entry);
        return true;
    }

    bool addFolder(const QString &imagePath, const QString &folder, QStringList *walk)
    {
        const QFileInfo info(folder);
        const QString canonical = info.canonicalFilePath();
        if (walk->contains(canonical)) {
            error = QStringLiteral("symbolic link loop at %1").arg(folder);
            return false;
        }
        walk->append(canonical);
        if (!namesUsable(folder, &error))
            return false;
        const QFileInfoList list = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &item : list) {
            if (excluded(item.fileName()))
                continue;
            const QString target = imagePath + QLatin1Char('/') + item.fileName();
            if (item.isDir()) {
                if (!addFolder(target, item.filePath(), walk))
                    return false;
            } else if (item.isFile()) {
                if (!addFile(target, item.filePath()))
                    return false;
            }
        }
        walk->removeLast();
        return true;
    }
};

// `path` as a path in the image, below "/": "." and empty parts dropped,
// ".." taking one part back. False for a path that climbs above "/".
bool imagePath(const QString &path, QString *clean)
{
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
            continue;
        }
        parts << part;
    }
    *clean = QLatin1Char('/') + parts.join(QLatin1Char('/'));
    return true;
}

int outsideImage(const QString &path)
{
    return StubTool::fail(Tool, QStringLiteral("%1 leads outside the image").arg(path));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args;
    if (!StubTool::arguments(Tool, argc, argv, &args))
        return 1;
    QString error;

    Builder builder;
    QString output;
    QString label;
    QString base = QStringLiteral("/");
    QString destination = base;
    bool folderDestination = true;
    bool baseFolder = true;
    // A relative or empty "-D" holds for one "-i"; then the base holds again.
    bool oneShot = false;
    QString lastSingleFile;

    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg.startsWith(QLatin1String("-v"))
            && arg.count(QLatin1Char('v')) == arg.size() - 1) {
            builder.verbosity += arg.size() - 1;
        } else if (arg == QLatin1String("-x") && hasValue) {
            builder.excludes << QRegularExpression(
                QRegularExpression::wildcardToRegularExpression(args.at(++i)));
        } else if ((arg == QLatin1String("-o") || arg == QLatin1String("--out")) && hasValue) {
            output = args.at(++i);
        } else if (arg == QLatin1String("--label") && hasValue) {
            label = args.at(++i);
        } else if (arg == QLatin1String("--merge") && hasValue) {
            const QString image = args.at(++i);
            QString mergedLabel;
            QList<Romfs::Entry> merged;
            if (!Romfs::read(image, &mergedLabel, &merged, &error))
                return StubTool::fail(Tool, error);
            for (Romfs::Entry &entry : merged) {
                if (!imagePath(entry.path, &entry.path))
                    return outsideImage(entry.path + QStringLiteral(" in ") + image);
                builder.entries.insert(entry.path, entry);
            }
        } else if ((arg == QLatin1String("-D") || arg == QLatin1String("--destination"))
                   && hasValue) {
            const QString path = args.at(++i);
            if (path.startsWith(QLatin1Char('/'))) {
                if (!imagePath(path, &base))
                    return outsideImage(path);
                destination = base;
                folderDestination = path.endsWith(QLatin1Char('/'));
                baseFolder = folderDestination;
                oneShot = false;
                lastSingleFile.clear();
            } else if (path.isEmpty()) {
                destination = lastSingleFile.isEmpty() ? base : lastSingleFile;
                folderDestination = lastSingleFile.isEmpty() && base == QLatin1String("/");
                oneShot = true;
            } else {
                if (!imagePath(base + QLatin1Char('/') + path, &destination))
                    return outsideImage(path);
                folderDestination = path.endsWith(QLatin1Char('/'));
                oneShot = true;
            }
        } else if ((arg == QLatin1String("-i") || arg == QLatin1String("--in")) && hasValue) {
            const QString path = args.at(++i);
            const QFileInfo info(path);
            QStringList walk;
            if (info.isDir()) {
                const QString target = destination == QLatin1String("/") ? QString() : destination;
                if (!builder.addFolder(target, path, &walk))
                    return StubTool::fail(Tool, builder.error);
            } else if (info.isFile()) {
                QString target = destination;
                if (folderDestination || destination == QLatin1String("/"))
                    imagePath(destination + QLatin1Char('/') + info.fileName(), &target);
                if (!builder.addFile(target, path))
                    return StubTool::fail(Tool, builder.error);
                if (destination == base)
                    lastSingleFile = target;
            } else {
                return StubTool::fail(Tool, QStringLiteral("cannot find %1").arg(path));
            }
            if (oneShot) {
                destination = base;
                folderDestination = baseFolder;
                oneShot = false;
            }
        } else {
            return StubTool::usage(Tool, Usage);
        }
    }
    if (output.isEmpty())
        return StubTool::usage(Tool, Usage);

    QByteArray image;
    if (!Romfs::encode(label, builder.entries.values(), &image, &error))
        return StubTool::fail(Tool, error);
    if (!StubTool::writeFile(Tool, output, image))
        return 1;
    if (builder.verbosity > 0)
        StubTool::message(Tool, QStringLiteral("%1: %2 files").arg(output).arg(builder.entries.size()));
    return 0;
}
