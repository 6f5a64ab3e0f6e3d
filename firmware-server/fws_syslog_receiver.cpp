/*
 * Turns a device's syslog datagram into one display line, without its priority and host name, and
 * hands that line to the service host's log for the sender.
 */
#include "fws_syslog_receiver.h"

#include "fws_service_host.h"
#include "visible-controls.h"

QString syslogLine(const unsigned char *data, unsigned len)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(qMin<unsigned>(len, 0x7FFFFFFF)));
    int start = 0;
    if (text.startsWith(QLatin1Char('<'))) {
        const int close = text.indexOf(QLatin1Char('>'));
        start = close < 0 ? text.size() : close + 1;
    }
    if (text.size() < 15)
        return QString();
    const QString stamp = text.mid(start, 15);
    // Skipping 16 passes the stamp and its blank: "<13>Jan  1 00:00:00 gw up" gives start 4, the
    // stamp "Jan  1 00:00:00" and rest "gw up", which becomes "up".
    QString rest = text.mid(start + 16);
    // The host name goes.
    const int blank = rest.indexOf(QLatin1Char(' '));
    // With no blank, or one at the start, rest stays whole.
    if (blank > 0)
        rest = rest.mid(blank + 1);
    // The device's text is shown, never carried out by the terminal view.
    return Tools::visibleControls(stamp + QLatin1Char(' ') + rest);
}

FWSSyslogReceiver::FWSSyslogReceiver(FWSServiceHost &owner)
    : host(owner)
{
}

void FWSSyslogReceiver::processSyslog(IPv4 sender, const unsigned char *data, unsigned len)
{
    const QString line = syslogLine(data, len);
    if (!line.isNull())
        host.log(sender, line, true);
}
