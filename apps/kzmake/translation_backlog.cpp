/*
 * Keeps the backlog as a list of (source root, source) pairs in memory, mirrored in a text file
 * with one percent-encoded pair per line. load() replaces the list from the file. add() and
 * clear() change the list and write the file only when something changed. save() writes every
 * entry through SaveFile, or removes the file once the list is empty, so that load() then finds an
 * empty backlog. sources() only filters the list and never touches the file.
 */
#include "translation_backlog.h"

#include "regularfile.h"
#include "savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// One entry per line: the source root and the source, each with "%", tab and
// line breaks escaped, separated by a tab.
QByteArray encodeField(const QString &text)
{
    // The second argument lists characters left as they are; "%", tab and line breaks are not
    // among them, so "a b\tc" becomes "a b%09c" and a field never holds a separator.
    return QUrl::toPercentEncoding(text, QByteArray("/ -._~:@!$&'()*+,;=[]"));
}

QString decodeField(const QByteArray &field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

} // namespace

bool TranslationBacklog::load(QString *error)
{
    entries.clear();
    QFile in(file);
    if (!in.exists())
        return true;
    // It lies in the project's folder: a pipe there is refused, not waited on.
    QString reason;
    if (!Tools::openRegularFile(&in, -1, &reason)) {
        *error = tr("Cannot read %1: %2").arg(file, reason);
        return false;
    }
    const QList<QByteArray> lines = in.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const int tab = line.indexOf('\t');
        // A line without a tab, one with an empty source root, and the empty piece after the last
        // line break are skipped.
        if (tab > 0)
            entries.append(qMakePair(decodeField(line.left(tab)), decodeField(line.mid(tab + 1))));
    }
    return true;
}

bool TranslationBacklog::add(const QString &root, const QStringList &sources, QString *error)
{
    bool changed = false;
    for (const QString &source : sources) {
        const QPair<QString, QString> entry(root, source);
        // A pair already present is not added again, so repeating an add leaves the file
        // unwritten.
        if (!entries.contains(entry)) {
            entries.append(entry);
            changed = true;
        }
    }
    // The file is written only after a change; with no change the result is true.
    return !changed || save(error);
}

QStringList TranslationBacklog::sources(const QString &root) const
{
    QStringList list;
    for (const auto &entry : entries) {
        if (entry.first == root && QFileInfo(entry.second).isFile())
            list.append(entry.second);
    }
    return list;
}

bool TranslationBacklog::clear(const QString &root, QString *error)
{
    const int before = entries.size();
    // Walking backwards keeps removeAt() from shifting entries not yet looked at.
    for (int i = entries.size() - 1; i >= 0; --i) {
        if (entries.at(i).first == root)
            entries.removeAt(i);
    }
    return entries.size() == before || save(error);
}

bool TranslationBacklog::save(QString *error)
{
    // An empty backlog has no file rather than an empty one.
    if (entries.isEmpty()) {
        if (QFile::exists(file) && !QFile::remove(file)) {
            *error = tr("Cannot remove %1").arg(file);
            return false;
        }
        return true;
    }
    QByteArray data;
    for (const auto &entry : qAsConst(entries))
        data += encodeField(entry.first) + '\t' + encodeField(entry.second) + '\n';
    return SaveFile::write(file, data, error);
}
