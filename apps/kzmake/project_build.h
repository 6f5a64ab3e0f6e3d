#ifndef KZMAKE_PROJECT_BUILD_H
#define KZMAKE_PROJECT_BUILD_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// The Lua sources of one processed merge that the translation updater gets.
struct TranslationSources
{
    QString sourceRoot;
    QStringList files;
};

// True when `target` is missing or older than `source`.
bool needRebuild(const QString &source, const QString &target);

// `path` (relative to kzmake's working folder, or absolute) as seen from
// `folder`, which the translation updater runs in: "../" and the path when
// the folder lies one level down, as it usually does.
QString pathFromFolder(const QString &folder, const QString &path);

// The start-up script: one of the two templates with its placeholders filled
// in, the texts as Lua string literals.
QByteArray autoexecScript(bool interactive, bool strict, const QString &startupFile,
                          const QString &translationBaseDir);

#endif // KZMAKE_PROJECT_BUILD_H
