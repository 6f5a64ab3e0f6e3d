#ifndef VZ_TEST_TMP_H
#define VZ_TEST_TMP_H

// Where tests put their files: below the private temporary folder that
// cmake/run-test.sh gives each test (VZ_TEST_TMP), or the system's.

#include <QDir>
#include <QString>

namespace TestTmp {

inline QString root()
{
    const QString dir = qEnvironmentVariable("VZ_TEST_TMP");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

// A QTemporaryDir template below root(): "<root>/<prefix>.XXXXXX".
inline QString folderTemplate(const QString &prefix)
{
    return root() + QLatin1Char('/') + prefix + QStringLiteral(".XXXXXX");
}

} // namespace TestTmp

#endif
