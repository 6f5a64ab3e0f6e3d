#include "project_make.h"

#include "project.h"

#include "dirsep.h"
#include "fileext.h"
#include "filetime.h"
#include "local8bit.h"
#include "namebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// `path` with the extension of its file name replaced: a dot in a folder
// above (a single Lua file's object is named after its object folder) is no
// extension.
QString objectFile(const QString &path, const QString &extension)
{
    const int slash = path.lastIndexOf(QLatin1Char('/')) + 1;
    return path.left(slash) + Tools::replaceExtension(path.mid(slash), extension);
}

QString joined(const QString &head, QLatin1String tail)
{
    QString out;
    out.reserve(head.size() + tail.size());
    out += head;
    out += tail;
    return out;
}

qint64 milliseconds(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// One entry of a folder: its name's place in the listing, and whether it
// is a plain file named "*.lua" (in any letter case) whose name is plain
// ASCII, which the walk looks up in the folder it has open.
struct FolderEntry
{
    int offset;
    int length;
    bool luaFile;
};

// The entries of a folder that the walk looks at, in the order the folder
// gives them: folders, and files named "*.lua" in any letter case; hidden
// ones left out. What the folder itself tells of an entry's type is enough
// for most; links and unknown types are left to the walk's own stat. The
// names follow each other in `names`, each ending in a NUL byte. Returns a
// descriptor open on the folder, or -1.
int listFolder(const QByteArray &path, QByteArray *names, QVector<FolderEntry> *entries)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return -1;
    const bool asciiKept = Local8Bit::keepsAscii();
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        const size_t length = std::strlen(name);
        const bool lua = length >= 4 && name[length - 4] == '.' && (name[length - 3] | 0x20) == 'l'
                && (name[length - 2] | 0x20) == 'u' && (name[length - 1] | 0x20) == 'a';
        bool plain = false;
        switch (entry->d_type) {
        case DT_DIR:
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        case DT_REG:
            if (!lua)
                continue;
            plain = asciiKept;
            for (size_t i = 0; plain && i < length; ++i)
                plain = uchar(name[i]) < 0x80;
            break;
        default:
            continue;
        }
        entries->append(FolderEntry{names->size(), int(length), plain});
        names->append(name, int(length) + 1);
    }
    const int fd = ::fcntl(::dirfd(dir), F_DUPFD_CLOEXEC, 0);
    ::closedir(dir);
    return fd;
}

} // namespace

// A folder of the walk, open for looking up names in it, so that a lookup
// does not walk the whole path again. It is closed while the walk is below
// it (a deep tree holds few descriptors) and opened again when needed; when
// it cannot be, the walk looks up whole paths.
class ProjectMake::Folder
{
public:
    Folder() = default;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder() { close(); }

    // `path` in the local 8-bit encoding; `fd`, when known, is open on it.
    void setPath(const QByteArray &path, int fd = -1)
    {
        close();
        m_path = path;
        m_fd = fd;
        m_failed = false;
    }

    bool isSet() const { return !m_path.isEmpty(); }

    int fd()
    {
        if (m_fd < 0 && !m_failed && isSet()) {
            m_fd = ::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            m_failed = m_fd < 0;
        }
        return m_fd;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // The modification time of `name` in this folder (see
    // Tools::modificationTime); false when the folder is not open.
    bool modificationTime(const char *name, qint64 *time)
    {
        const int folder = fd();
        if (folder < 0)
            return false;
        struct stat info;
        *time = ::fstatat(folder, name, &info, 0) == 0 ? milliseconds(info) : -1;
        return true;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_failed = false;
};

ProjectMake::ProjectMake(Project *project)
    : project(project)
    , verbosity(-1)
    , force(false)
{
}

bool ProjectMake::raiseError(const QString &text)
{
    error = text;
    return false;
}

bool ProjectMake::compile()
{
    objects.clear();
    madeDirectories.clear();
    walkStack.clear();
    // A single Lua file's object is `objectRoot` itself: a folder made under
    // that name would take the place of its copy.
    const QString folder = QFileInfo(sourceRoot).isFile() ? QFileInfo(objectRoot).path()
                                                          : objectRoot;
    if (!QDir().mkpath(folder))
        return raiseError(tr("Cannot make directory %1").arg(folder));
    return doCompile(QString());
}

bool ProjectMake::doCompile(const QString &relative)
{
    QString sourcePath = sourceRoot;
    QString objectPath = objectRoot;
    if (!relative.isEmpty()) {
        sourcePath = Tools::ensureDirectorySeparator(sourceRoot) + relative;
        objectPath = Tools::ensureDirectorySeparator(objectRoot) + relative;
    }

    // One stat per entry tells folder or file, and the file's time.
    struct stat info;
    if (::stat(QFile::encodeName(sourcePath).constData(), &info) != 0)
        return true;
    if (S_ISDIR(info.st_mode)) {
        // A link back to a folder of the current walk would never end.
        const FolderId id{quint64(info.st_dev), quint64(info.st_ino)};
        if (walkStack.contains(id))
            return raiseError(tr("Symbolic link loop at %1").arg(sourcePath));
        walkStack.append(id);
        if (!compileFolder(relative, sourcePath, objectPath))
            return false;
        walkStack.removeLast();
        return true;
    }
    if (!S_ISREG(info.st_mode))
        return true;
    if (!sourcePath.endsWith(QLatin1String(".lua"), Qt::CaseInsensitive))
        return true;
    return compileFile(relative, sourcePath, objectPath, milliseconds(info));
}

// The entries of the folder `sourcePath` in order. A plain Lua file is
// looked up in the open folder, and when its objects are up to date, in
// their open object folder, nothing more is done; every other entry, and a
// file with work to do, goes the general way.
bool ProjectMake::compileFolder(const QString &relative, const QString &sourcePath,
                                const QString &objectPath)
{
    QByteArray names;
    QVector<FolderEntry> entries;
    Folder source;
    const QByteArray sourceBytes = QFile::encodeName(sourcePath);
    source.setPath(sourceBytes, listFolder(sourceBytes, &names, &entries));

    const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
    const QString sourceBase = Tools::ensureDirectorySeparator(sourcePath);
    const QString objectBase = Tools::ensureDirectorySeparator(objectPath);
    // The object folder of this folder's files, known from the first one on.
    Folder objectFolder;

    for (const FolderEntry &entry : qAsConst(entries)) {
        const char *name = names.constData() + entry.offset;
        struct stat info;
        if (entry.luaFile && source.fd() >= 0 && ::fstatat(source.fd(), name, &info, 0) == 0
            && S_ISREG(info.st_mode)) {
            const QLatin1String text(name, entry.length);
            if (!objectFolder.isSet()) {
                const QString folder = QFileInfo(joined(objectBase, text)).path();
                if (!makeObjectFolder(folder))
                    return false;
                objectFolder.setPath(QFile::encodeName(folder));
            }
            CompiledObject object;
            if (upToDate(name, entry.length, milliseconds(info), &objectFolder, objectBase, &object.object)) {
                object.source = joined(prefix, text);
                objects.append(object);
                continue;
            }
            if (!compileFile(joined(prefix, text), joined(sourceBase, text), joined(objectBase, text),
                             milliseconds(info)))
                return false;
            continue;
        }
        // A name that Qt would change is no file of this build; passed
        // over, it would be missing from the image unseen.
        QString path;
        QString refusal;
        if (!Tools::fileNameFromBytes(QFile::encodeName(sourceBase) + QByteArray::fromRawData(name, entry.length),
                                      &path, &refusal))
            return raiseError(refusal);
        // Whatever it is, or became since the listing, the general way
        // finds it; the folders stay closed meanwhile.
        source.close();
        objectFolder.close();
        if (!doCompile(prefix + path.mid(sourceBase.size())))
            return false;
    }
    return true;
}

// Whether every step of the file `name` (ASCII, ending in ".lua") has its
// output in `objectFolder` and up to date, as compileFile would find them
// (see isStale); then `object` is the path of the last step's output.
bool ProjectMake::upToDate(const char *name, int length, qint64 sourceTime, Folder *objectFolder,
                           const QString &objectBase, QString *object)
{
    if (force)
        return false;
    // The outputs are named after the file, with their own extension.
    char file[NAME_MAX + 1];
    const int stem = length - 3;
    std::memcpy(file, name, size_t(length) + 1);
    const auto fresh = [&](const char *extension, qint64 *inputTime) {
        if (extension)
            std::memcpy(file + stem, extension, 4);
        qint64 time;
        if (!objectFolder->modificationTime(file, &time) || time < 0 || time < projectTime
            || time < *inputTime)
            return false;
        *inputTime = time;
        return true;
    };

    qint64 inputTime = sourceTime;
    const char *last = nullptr;
    if (process.preprocess()) {
        last = "lui";
        if (!fresh(last, &inputTime))
            return false;
    }
    if (process.compileLua()) {
        last = "luo";
        if (!fresh(last, &inputTime))
            return false;
    } else if (!process.preprocess()) {
        if (!fresh(nullptr, &inputTime))
            return false;
    }

    QString path;
    path.reserve(objectBase.size() + length);
    path += objectBase;
    path += QLatin1String(name, last ? stem : length);
    if (last)
        path += QLatin1String(last, 3);
    *object = path;
    return true;
}

bool ProjectMake::makeObjectFolder(const QString &folder)
{
    if (madeDirectories.contains(folder))
        return true;
    if (!QDir().mkpath(folder))
        return raiseError(tr("Cannot make directory %1").arg(folder));
    madeDirectories.insert(folder);
    return true;
}

// The include arguments of the preprocessor, once per walk.
void ProjectMake::prepareIncludes()
{
    if (!process.preprocess() || !includeArguments.isEmpty())
        return;
    if (!sdkInclude.isEmpty())
        includeArguments << QStringLiteral("-I") << QDir::toNativeSeparators(sdkInclude);
    // The project's include folders are the project's, wherever kzmake runs.
    for (const QString &include : qAsConst(process.includes))
        includeArguments << QStringLiteral("-I")
                         << QDir::toNativeSeparators(project->spec.projectFilePath(include));
}

bool ProjectMake::compileFile(const QString &relative, const QString &sourcePath,
                              const QString &objectPath, qint64 sourceTime)
{
    if (!makeObjectFolder(QFileInfo(objectPath).path()))
        return false;
    prepareIncludes();

    QString input = sourcePath;
    QString output = objectPath;
    // The time of the next step's input: each file is looked at once.
    qint64 inputTime = sourceTime;
    bool processedAnew = false;

    if (process.preprocess()) {
        output = objectFile(objectPath, QStringLiteral("lui"));
        if (isStale(output, sourceTime, &inputTime)) {
            QStringList args;
            if (process.removeComments())
                args << QStringLiteral("--strip");
            if (process.simplifyWhitespace())
                args << QStringLiteral("--trim");
            args << includeArguments
                 << QStringLiteral("--out") << QDir::toNativeSeparators(output)
                 << QStringLiteral("--root") << sourceRoot
                 << QStringLiteral("--") << QDir::toNativeSeparators(input);
            // kzlpp has no response-file form: it always gets its arguments
            // directly, however many there are.
            const QString kzlpp = QStringLiteral("kzlpp");
            if (!project->runCommand(QString(), kzlpp, project->spec.toolPath(kzlpp), args,
                                     verbosity, true)) {
                QFile::remove(output);
                return raiseError(project->error);
            }
            processedAnew = true;
            inputTime = Tools::modificationTime(output);
        }
        input = output;
    }

    if (process.compileLua()) {
        output = objectFile(objectPath, QStringLiteral("luo"));
        if (isStale(output, inputTime, nullptr)) {
            QStringList args;
            if (process.stripLua())
                args << QStringLiteral("-s");
            args << QStringLiteral("-o") << QDir::toNativeSeparators(output)
                 << QStringLiteral("--") << QDir::toNativeSeparators(input);
            if (!project->runTool(QStringLiteral("kzluac"), args, verbosity)) {
                QFile::remove(output);
                return raiseError(project->error);
            }
            processedAnew = true;
        }
    } else if (!process.preprocess()) {
        output = objectPath;
        if (isStale(output, sourceTime, nullptr)) {
            if (QFileInfo::exists(output) && !QFile::remove(output))
                return raiseError(tr("Cannot delete %1").arg(output));
            if (!QFile::copy(sourcePath, output))
                return raiseError(tr("Cannot write %1").arg(output));
            processedAnew = true;
        }
    }

    objects.append(CompiledObject{relative, output});
    if (processedAnew && project->spec.lupdateEnabled() && process.lupdateEnabled())
        translationSources.append(sourcePath);
    return true;
}

bool ProjectMake::needRebuild(const QString &source, const QString &target)
{
    return isStale(target, Tools::modificationTime(source), nullptr);
}

// Whether `target` must be made from an input of `inputTime`: when forced,
// missing, older than the project file or older than its input (equal times
// count as up to date). `targetTime`, when given, receives the target's time.
bool ProjectMake::isStale(const QString &target, qint64 inputTime, qint64 *targetTime) const
{
    const qint64 time = Tools::modificationTime(target);
    if (targetTime)
        *targetTime = time;
    return force || time < 0 || time < projectTime || time < inputTime;
}
