#ifndef FWS_SYSLOG_RECEIVER_H
#define FWS_SYSLOG_RECEIVER_H

#include "ipv4.h"

#include <QString>

class FWSServiceHost;

// The line shown for a device's BSD syslog datagram ("<" priority ">", a
// 15-character time stamp, a blank, the host name, a blank, the message):
// the time stamp, a blank and the message, with control characters shown
// visibly. Null when the datagram is too short to hold a time stamp.
QString syslogLine(const unsigned char *data, unsigned len);

// The syslog receiver of the firmware server: one line per datagram, for
// the sender's address.
class FWSSyslogReceiver
{
public:
    // The dispatcher passes on datagrams of this length or more that start
    // with "<".
    static constexpr unsigned MinimumLength = 21;

    explicit FWSSyslogReceiver(FWSServiceHost &host);

    // At most one line for the sender.
    void processSyslog(IPv4 sender, const unsigned char *data, unsigned len);

private:
    FWSServiceHost &host;
};

#endif
