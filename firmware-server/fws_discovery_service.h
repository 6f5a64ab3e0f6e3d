#ifndef FWS_DISCOVERY_SERVICE_H
#define FWS_DISCOVERY_SERVICE_H

#include "discovery_packet.h"
#include "fws_state.h"
#include "fws_tftp_state.h"
#include "ipv4.h"
#include "mac.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

class FWSServiceHost;
struct DiscoveryData;

// The DISCOVER device protocol of the firmware server: scan and device
// information, identify, and the transfers of a device's configuration
// image in both directions with their retries.
class FWSDiscoveryService
{
    Q_DECLARE_TR_FUNCTIONS(FWSServer)

public:
    // The largest image a device may announce for a download.
    static constexpr quint32 MaxDownload = 1048576;
    // Data bytes per upload block.
    static constexpr unsigned UploadBlock = 1280;
    // A scan is this many frames, this many ms apart.
    static constexpr int ScanFrames = 3;
    static constexpr int ScanPause = 50;

    explicit FWSDiscoveryService(FWSServiceHost &host);

    // A datagram that starts with "DISCOVER", from the device port.
    void processDiscovery(IPv4 sender, const unsigned char *data, unsigned len);
    // Broadcasts a frame (nothing while the server is stopped).
    void sendDiscovery(const unsigned char *frame, unsigned length);

    // Sends the first scan frame now and the others by a timer. A scan asked
    // for while frames go out, or within a pause of the last one, sends its
    // three frames from the end of that pause on.
    void scanClients();
    void buzzClient(FWSClientItem *cli);
    void loadClientRegistry(FWSClientItem *cli);
    void saveClientRegistry(FWSClientItem *cli, const FWSClientRegistry &registry);
    void abortClientRegistryTransfer(Mac mac);
    void resendDiscoveryBlock(FWSClientItem *cli);
    void failDiscovery(FWSClientItem *cli);

private:
    void sendScanFrame();
    void sendDiscovery(Mac mac, DiscoveryCommand command);
    void sendDiscovery(const FWSClientItem *cli, DiscoveryCommand command);
    void updateClientInfo(const FWSClientInfo &info);
    void notifyUpdate(FWSClientItem *cli);
    void discoveryData(const DiscoveryData &d);
    void discoveryAck(const DiscoveryData &d);
    void discoveryDenied(const DiscoveryData &d);
    void discoveryError(const DiscoveryData &d);
    void initRegistryTransfer(FWSClientItem *cli, FWSTFTPState::Direction direction);
    // Ends the configuration transfer of a device; false when it had none.
    bool endRegistryTransfer(FWSClientItem *cli, const QString &error = QString());
    // Ends it with an error and the error line.
    void failRegistryTransfer(FWSClientItem *cli, const QString &error);
    void updateRegistryPercent(FWSClientItem *cli);
    // Stores the frame as the transfer's packet, starts its retry timer and
    // broadcasts it.
    void sendRegistryPacket(FWSClientItem *cli, DiscoveryPacket &frame);

    FWSServiceHost &host;
    bool otherFullWarned = false;
    QTimer scanPause;
    int scanFramesLeft = 0;
    // Since the last scan frame went out; invalid before the first.
    QElapsedTimer lastScanFrame;
};

#endif
