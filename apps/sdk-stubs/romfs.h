#ifndef SDK_ROMFS_H
#define SDK_ROMFS_H

#include <QByteArray>
#include <QList>
#include <QString>

// The stand-in romfs image: a plain POSIX tar archive whose entry names are
// the paths inside the device's filesystem (without the leading "/"); the
// label is a volume header. Standard tar lists and unpacks it.
namespace Romfs {

struct Entry
{
    QString path; // absolute image path, e.g. "/etc/version"
    QByteArray data;
    qint64 mtime = 0;
};

// Reads the files of an image; false with a message on a damaged archive.
bool read(const QString &fileName, QString *label, QList<Entry> *entries, QString *error);

// The archive bytes; false when a path does not fit into a tar header.
bool encode(const QString &label, const QList<Entry> &entries, QByteArray *out, QString *error);

} // namespace Romfs

#endif
