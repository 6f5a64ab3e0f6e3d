// Helpers for tests that run the real programs of the build folder.
#ifndef KZMAKE_TEST_CHAIN_H
#define KZMAKE_TEST_CHAIN_H

#include "child_process.h"
#include "test_files.h"
#include "romfs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

// A list of texts; usable inside test macros, unlike a braced QStringList.
inline QStringList strings(std::initializer_list<QString> items)
{
    return QStringList(items);
}

using TestChild::Run;

// Runs the program in cwd with a three-minute timeout (180000 ms); each variable in extra is
// copied into the options' environment.
inline Run runProgram(const QString &program, const QStringList &args, const QString &cwd,
                      const QProcessEnvironment &extra = QProcessEnvironment())
{
    TestChild::Options options;
    options.workingDirectory = cwd;
    options.timeoutMs = 180000;
    for (const QString &key : extra.keys())
        options.environment.insert(key, extra.value(key));
    return TestChild::run(program, args, options);
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file and an empty file look alike.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files of a romfs image, by image path.
inline QMap<QString, QByteArray> imageFiles(const QString &image, QString *label = nullptr)
{
    QMap<QString, QByteArray> files;
    QString name, error;
    QList<Romfs::Entry> entries;
    // On a read failure, the map holds one "<error>" entry with the message, and label is left
    // unchanged.
    if (!Romfs::read(image, &name, &entries, &error)) {
        files.insert(QStringLiteral("<error>"), error.toUtf8());
        return files;
    }
    for (const Romfs::Entry &entry : entries)
        files.insert(entry.path, entry.data);
    if (label)
        *label = name;
    return files;
}

// A firmware image split into its header fields, kernel and data.
struct LinkedImage
{
    QByteArray magic;
    quint32 flags = 0;
    QByteArray name;
    QByteArray version;
    QByteArray digest;
    QByteArray kernel;
    QByteArray data;
};

// The header is 180 bytes. The magic is at 0, followed by big-endian words at 4 (kernel offset), 8
// (flags), 12 (kernel size) and 16 (data size). Then come a 64-byte name at 20, a 64-byte version
// at 84 and a 32-byte digest at 148; 20 + 64 + 64 + 32 = 180.
inline LinkedImage splitImage(const QByteArray &bytes)
{
    LinkedImage image;
    // Input shorter than the header yields an image with every field empty and flags set to 0.
    if (bytes.size() < 180)
        return image;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    image.magic = bytes.left(4);
    const quint32 header = qFromBigEndian<quint32>(p + 4);
    image.flags = qFromBigEndian<quint32>(p + 8);
    const quint32 kernel = qFromBigEndian<quint32>(p + 12);
    const quint32 data = qFromBigEndian<quint32>(p + 16);
    image.name = bytes.mid(20, 64);
    // Name and version end at their first NUL, or keep all 64 bytes when there is none.
    image.name.truncate(image.name.indexOf('\0') < 0 ? 64 : image.name.indexOf('\0'));
    image.version = bytes.mid(84, 64);
    image.version.truncate(image.version.indexOf('\0') < 0 ? 64 : image.version.indexOf('\0'));
    image.digest = bytes.mid(148, 32);
    // The kernel starts at the offset from the header, and the data follows it directly. mid()
    // returns fewer bytes when a size runs past the end.
    image.kernel = bytes.mid(int(header), int(kernel));
    image.data = bytes.mid(int(header + kernel), int(data));
    return image;
}

#endif
