#ifndef KZRESET_RESET_READER_H
#define KZRESET_RESET_READER_H

#include "reset.h"
#include "xml_file_parser.h"

#include <QCoreApplication>
#include <QList>

class Mac;
class QIODevice;

// Reads the reset entries of a pool state file: each device's MAC, whether
// it is enabled, and its Reset children. Everything else is skipped.
class ResetReader : public XmlFileParser
{
    Q_DECLARE_TR_FUNCTIONS(ResetReader)

public:
    ResetReader() = default;

    // Starts with an empty list. A missing file is no error and leaves the
    // list empty; one that does not open fails with openFailureReason().
    bool load(const QString &fileName, bool force);
    // Appends the entries of one document.
    bool load(QIODevice *device, bool force);

    bool readClient();
    bool readReset(const Mac &mac);

    const QList<ResetSpec> &entries() const { return list; }

private:
    QList<ResetSpec> list;
    bool force = false;
};

#endif
