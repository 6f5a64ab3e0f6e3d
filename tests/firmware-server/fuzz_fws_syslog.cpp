// Fuzz target: any bytes as a device's syslog datagram. The line of a
// datagram that the dispatcher passes on (21 bytes or more, starting with
// '<') is never longer than twice the datagram (a control character is
// shown as two characters or more), and it holds no control character but
// tab, line feed and a carriage return before a line feed.
#include "fuzz_datagram.h"
#include "fws_syslog_receiver.h"

static bool plainText(const QString &line)
{
    for (int i = 0; i < line.size(); ++i) {
        const ushort c = line.at(i).unicode();
        if (c == '\t' || c == '\n' || (c == '\r' && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('\n')))
            continue;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzDatagram datagram(data, size);
    size = datagram.size();
    const QString line = syslogLine(datagram.data(), unsigned(size));
    if (size >= 21 && data[0] == '<' && size_t(line.size()) > 2 * size)
        __builtin_trap();
    if (!plainText(line))
        __builtin_trap();
    return 0;
}
