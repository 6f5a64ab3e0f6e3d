#ifndef FWS_TFTP_SERVICE_H
#define FWS_TFTP_SERVICE_H

#include "fws_boot_file_lookup.h"
#include "ipv4.h"

#include <QCoreApplication>
#include <QString>

class FWSClientItem;
class FWSServiceHost;
class FWSTFTPState;

// The TFTP read service of the firmware server: serves a device the image
// that the boot file lookup found for it, one 512-byte block in flight, to
// assigned devices only.
class FWSTFTPService
{
    Q_DECLARE_TR_FUNCTIONS(FWSServer)

public:
    explicit FWSTFTPService(FWSServiceHost &host);

    // A TFTP packet from the device port.
    void processTFTP(IPv4 sender, const unsigned char *data, unsigned len);

    // Each does nothing for a null device or one without a transfer.
    void resendTFTPBlock(FWSClientItem *cli);
    void failTFTP(FWSClientItem *cli);
    // Ends the transfer without a message.
    void endTFTP(FWSClientItem *cli);

private:
    void processTFTPRead(IPv4 sender, const unsigned char *data, unsigned len);
    void processTFTPAck(IPv4 sender, const unsigned char *data, unsigned len);
    void sendTFTPBlock(FWSClientItem *cli);
    // Sends the block in flight: the header from the packet, the data
    // from the image. A file that changed meanwhile ends the transfer.
    void sendPacket(FWSClientItem *cli, FWSTFTPState *state);
    static quint64 blockOffset(const FWSTFTPState *state);
    void updateTFTPPercent(FWSClientItem *cli);
    void sendTFTPError(FWSClientItem *cli, const QString &name, int code, const QString &text);

    FWSServiceHost &host;
    FWSBootFileLookup bootFiles;
};

#endif
