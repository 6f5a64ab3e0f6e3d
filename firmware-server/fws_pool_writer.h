#ifndef FWS_POOL_WRITER_H
#define FWS_POOL_WRITER_H

#include "xml_file_writer.h"

class FWSAddressEntry;
class FWSPoolItem;
class IPv4;
class ResetSpec;

// Writes one device pool as a pool state file ("kzn").
class FWSPoolWriter : public XmlFileWriter
{
public:
    explicit FWSPoolWriter(const FWSPoolItem &pool);

    bool save(QIODevice *device) override;

    // This machine's host name and this user's name as they go into the
    // file and into the name of its personal copy.
    static QString hostName();
    static QString userName();

    // One "IPv4" element, or nothing when all three are 0.
    void writeIPv4(const FWSAddressEntry &entry, IPv4 gateway);

private:
    void writeResetText(const ResetSpec &reset);

    const FWSPoolItem &pool;
};

#endif
