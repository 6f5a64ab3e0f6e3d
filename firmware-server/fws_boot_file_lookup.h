#ifndef FWS_BOOT_FILE_LOOKUP_H
#define FWS_BOOT_FILE_LOOKUP_H

#include <QCoreApplication>
#include <QString>

class FWSClientItem;
class FWSServiceHost;

// Finds a device's boot file in its pool's firmware folder and remembers it
// on the device. The address service announces what it finds, the TFTP
// service serves it.
class FWSBootFileLookup
{
    Q_DECLARE_TR_FUNCTIONS(FWSServer)

public:
    // Boot files larger than this are neither announced nor served: their
    // block count no longer fits the boot-file-size option's idea of an
    // image.
    static constexpr qint64 MaxBootFile = 1073741823;

    explicit FWSBootFileLookup(FWSServiceHost &host);

    // The boot file of a device, empty when there is none; a failure is
    // written to the log.
    QString bootFile(FWSClientItem *cli) const;

private:
    FWSServiceHost &host;
};

#endif
