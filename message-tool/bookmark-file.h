#ifndef VZ_BOOKMARK_FILE_H
#define VZ_BOOKMARK_FILE_H

#include "mtd16-xml.h"

#include <QCoreApplication>
#include <QString>

class BookmarkList;
class QAction;
class QIODevice;

// Reads a bookmark file ("mtdbm") into a list: one action per bookmark or
// separator, in file order. Elements of other names, stray text and icon
// data that is no usable picture are warnings; the rest of the file loads.
// A malformed file is an error and leaves the list empty.
class BookmarkParser : public MTD16::XmlParser
{
    Q_DECLARE_TR_FUNCTIONS(BookmarkParser)

public:
    explicit BookmarkParser(BookmarkList *list);
    ~BookmarkParser() override;

protected:
    bool parser() override;
    void parseBookmark();
    void parseSeparator();

private:
    // Steps over what a bookmark or separator holds besides its own
    // children; false when the element or the reading ends.
    bool otherContent(QXmlStreamReader::TokenType token);
    void readIcon(QAction *action);

    BookmarkList *m_list;
};

// Writes a list as a bookmark file. A file is written completely or not at
// all: through a temporary file, every write checked and synced, the
// previous file kept as its ".bak" file.
class BookmarkWriter
{
    Q_DECLARE_TR_FUNCTIONS(BookmarkWriter)

public:
    bool write(const BookmarkList *list, const QString &fileName);
    // The document alone, into an open device.
    bool write(const BookmarkList *list, QIODevice *device);

    QString errorString() const { return m_errorString; }
    // After a file was written: why its previous version could not be kept
    // as the ".bak" file; empty when it was.
    QString warningString() const { return m_warningString; }

private:
    QString m_errorString;
    QString m_warningString;
};

#endif
