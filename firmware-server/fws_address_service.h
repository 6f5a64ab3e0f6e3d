#ifndef FWS_ADDRESS_SERVICE_H
#define FWS_ADDRESS_SERVICE_H

#include "fws_boot_file_lookup.h"
#include "ipv4.h"
#include "mac.h"

class FWSClientItem;
class FWSServiceHost;
struct dhcp_message;

// The address service of the firmware server: gives each device that the
// user entered with an address its configured address, the network
// parameters, the log target and its boot file, in answer to its DHCP-format
// requests. Unknown devices get no answer, nobody gets a refusal.
class FWSAddressService
{
public:
    explicit FWSAddressService(FWSServiceHost &host);

    // A datagram with the request signature, from the device port.
    void processDHCP(IPv4 sender, const unsigned char *data, unsigned len);

private:
    void processDHCPDiscover(const dhcp_message &m);
    void processDHCPRequest(const dhcp_message &m);
    // Selects and marks the device for an offer.
    FWSClientItem *pickAddress(Mac mac);
    void sendDHCP(int type, const dhcp_message &request, const FWSClientItem *cli);

    FWSServiceHost &host;
    FWSBootFileLookup bootFiles;
};

#endif
