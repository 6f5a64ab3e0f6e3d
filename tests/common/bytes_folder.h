#ifndef VZ_TEST_BYTES_FOLDER_H
#define VZ_TEST_BYTES_FOLDER_H

// A folder of the test's own for runs with file names given as bytes (also
// names that are no text in the locale's encoding): the files a test lays
// out, the names the folder holds, and a run of a program in it. Emptied at
// the end, such names included.

#include "child_process.h"
#include "test_files.h"
#include "test_tmp.h"

#include <QTemporaryDir>

#include <algorithm>
#include <sys/stat.h>

class BytesFolder
{
public:
    BytesFolder() : dir(TestTmp::folderTemplate(QStringLiteral("names"))), cleanup(dir.path()) {}

    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }

    void write(const QByteArray &name, const QByteArray &data) const { TestFiles::writeAt(dir.path(), name, data); }
    bool makeFolder(const QByteArray &name) const
    {
        return ::mkdir((QFile::encodeName(dir.path()) + '/' + name).constData(), 0755) == 0;
    }

    QList<QByteArray> names() const { return TestFiles::namesIn(dir.path()); }

    // `names` with `added` among them, in the order names() gives.
    static QList<QByteArray> with(QList<QByteArray> names, const QList<QByteArray> &added)
    {
        names += added;
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs `program` here, or in the folder `options` names by its bytes;
    // `locale`, when given, as LC_ALL.
    TestChild::Run run(const QString &program, const QList<QByteArray> &args, const QString &locale = QString(),
                       TestChild::Options options = TestChild::Options()) const
    {
        options.workingDirectory = dir.path();
        if (!locale.isEmpty())
            options.environment.insert(QStringLiteral("LC_ALL"), locale);
        return TestChild::runBytes(program, args, options);
    }

private:
    QTemporaryDir dir;
    TestFiles::EmptiedAtEnd cleanup;
};

#endif
