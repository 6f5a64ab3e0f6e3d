#ifndef VZ_FILESTAMP_H
#define VZ_FILESTAMP_H

#include <QByteArray>
#include <QString>

class QFile;
struct stat;

// What a file on disk was when a program read or wrote it: which file it was
// (device and inode, links followed), its size, its modification time and a
// hash of its content. A later check tells whether someone else has written
// the path since, so that a save can ask before it replaces their version.
//
//     stamp = FileStamp::read(path);        // after loading
//     ...
//     if (stamp.check(path) == FileStamp::Changed)
//         askFirst();
//     save(path, data);
//     stamp = FileStamp::written(path, data);
class FileStamp
{
public:
    enum Change {
        Unchanged, // the same file with the same content
        Changed,   // another file, another size or time, other content, or nothing known
        Missing    // no file at the path
    };

    // A stamp of nothing: every file found counts as changed.
    FileStamp() = default;

    // The file at `path` as it is now, its content read. When it cannot be
    // read, or changes while it is read, the stamp knows nothing.
    static FileStamp read(const QString &path);
    // The file at `path` just written with `content`.
    static FileStamp written(const QString &path, const QByteArray &content);

    // How the file at `path` compares with the stamp. Its content is read
    // only when everything else is the same; a device or pipe is compared
    // by what it is alone.
    Change check(const QString &path) const;

private:
    struct Meta
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool regular = false;
    };

    static Meta metaOf(const struct stat &st);
    static bool look(const QString &path, Meta *meta, int *error);
    static bool look(const QFile &file, Meta *meta);
    static QByteArray readHash(const QString &path, Meta *expected);
    static bool sameFile(const Meta &a, const Meta &b);

    Meta meta;
    QByteArray hash; // empty: nothing known
};

#endif
