#ifndef FWS_POOL_STATE_FILE_H
#define FWS_POOL_STATE_FILE_H

#include <QCoreApplication>

class Mac;
class ResetSpec;
class XmlFileParser;

// What the two readers of pool state files share: the firmware server's
// pool reader and kzreset's reset entry reader.
class PoolStateFile
{
    Q_DECLARE_TR_FUNCTIONS(PoolStateFile)

public:
    // Reads the start of the document and the root element, which must be
    // VantrelFirmwareServer in the pool state namespace; raises the error
    // on the reader otherwise.
    static bool readRoot(XmlFileParser &reader);

    enum ResetRead {
        Failed,   // an error was raised on the reader
        Inside,   // the rest of the element is still to be skipped
        AtEnd     // the reader stands on the element's end tag
    };
    // Reads the Reset element whose start tag is current into *spec; `mac`
    // is the device's own MAC, the target of a MAC entry without location.
    static ResetRead readReset(XmlFileParser &reader, const Mac &mac, ResetSpec *spec);
};

#endif
