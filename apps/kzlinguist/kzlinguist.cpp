// kzlinguist: the translation editor that kzmgr starts on a project's
// translation file. It hands its arguments to Qt's own translation editor
// (Debian package qttools5-dev-tools), which takes its place in the process.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    // The arguments go on as they came.
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);

    QString editor;
    {
        // Created only to find Qt's folders, which a qt.conf beside this
        // program may move; gone before the editor starts.
        QCoreApplication app(argc, argv);
        editor = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/linguist");
    }
    const QByteArray path = QFile::encodeName(editor);
    if (!QFileInfo(editor).isFile()) {
        std::fprintf(stderr,
                     "kzlinguist: Qt's translation editor %s is not installed "
                     "(Debian package qttools5-dev-tools).\n",
                     path.constData());
        return 1;
    }

    args[0] = const_cast<char *>(path.constData());
    execv(path.constData(), args.data());
    std::fprintf(stderr, "kzlinguist: cannot start %s: %s\n", path.constData(), std::strerror(errno));
    return 1;
}
