#ifndef KZMAKE_TRANSLATION_BACKLOG_H
#define KZMAKE_TRANSLATION_BACKLOG_H

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The Lua sources compiled anew whose texts the translation updater has not
// collected yet, kept in a file of the object folder. A build that stops
// between compiling and collecting (an error, Ctrl-C) leaves them there, and
// the next build passes them on until the updater has run for their merge.
class TranslationBacklog
{
    Q_DECLARE_TR_FUNCTIONS(TranslationBacklog)

public:
    void setPath(const QString &path) { file = path; }

    // Reads the file; a missing one is an empty backlog.
    bool load(QString *error);
    // Adds the sources of the merge with the source root `root` and saves.
    bool add(const QString &root, const QStringList &sources, QString *error);
    // The sources of that merge still waiting, those that still exist.
    QStringList sources(const QString &root) const;
    // The merge's texts are collected: its sources leave the backlog.
    bool clear(const QString &root, QString *error);

private:
    bool save(QString *error);

    QString file;
    QList<QPair<QString, QString>> entries;  // source root, source
};

#endif // KZMAKE_TRANSLATION_BACKLOG_H
