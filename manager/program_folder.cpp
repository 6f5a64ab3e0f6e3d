/*
 * Holds one process-wide folder, empty by default; programFolder answers the application's own
 * folder while it stays empty.
 */
#include "program_folder.h"

#include <QCoreApplication>

namespace {

QString &chosenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString Kzm::programFolder()
{
    const QString &folder = chosenFolder();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void Kzm::setProgramFolder(const QString &folder)
{
    chosenFolder() = folder;
}
