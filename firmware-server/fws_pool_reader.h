#ifndef FWS_POOL_READER_H
#define FWS_POOL_READER_H

#include "xml_file_parser.h"

#include <QCoreApplication>
#include <QList>

class FWSAddressEntry;
class FWSClientInfo;
class FWSClientItem;
class FWSPoolItem;
class IPv4;
class QIODevice;

// Reads a pool state file ("kzn") into a pool.
class FWSPoolReader : public XmlFileParser
{
    Q_DECLARE_TR_FUNCTIONS(FWSPoolReader)

public:
    explicit FWSPoolReader(FWSPoolItem *pool);

    // A file that load(path) tried and could not read: where reading
    // stopped and why. Line 0: the file did not open.
    struct Failure
    {
        QString file;
        qint64 line = 0;
        qint64 column = 0;
        QString reason;
    };

    // Reads the file, else its ".tmp" copy, else its ".bak" copy. A missing
    // file without copies is no error and leaves the pool as it was.
    bool load(const QString &path);
    // Reads one document into the pool, which is cleared first.
    bool load(QIODevice *device);

    // The host and user names of the last document read.
    QString hostName() const { return host; }
    QString userName() const { return user; }
    // Whether the last load(path) found any of the three files to read.
    bool foundFile() const { return found; }
    // The files that the last load(path) could not read, in the order tried.
    const QList<Failure> &failures() const { return failed; }
    // The file whose content the last load(path) left in the pool; empty
    // when it read none.
    QString usedFile() const { return used; }

private:
    bool readClient();
    bool readIPv4(FWSAddressEntry *entry, IPv4 *gateway);
    bool readDiscoveryInfo(FWSClientInfo *info);
    bool readReset(FWSClientItem *client);
    // Skips the current element with a debug line.
    bool ignore();

    FWSPoolItem *pool;
    QString host;
    QString user;
    QString used;
    QList<Failure> failed;
    bool found = false;
};

#endif
