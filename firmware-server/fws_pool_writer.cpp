/*
 * Serialises one FWSPoolItem as a pool state XML document laid out the way FWSPoolReader reads it
 * back. save writes the root with this machine's host and user names and the pool's two flags. It
 * then writes one Client element per device with its address, sub-architecture and reset entries,
 * plus a DiscoveryInfo element when the device reported anything. Most elements and attributes
 * whose value is zero, null, empty or -1 are left out, and the reader turns a missing one back
 * into that same default.
 */
#include "fws_pool_writer.h"

#include "constants.h"
#include "fws_state.h"
#include "personal-name.h"

FWSPoolWriter::FWSPoolWriter(const FWSPoolItem &p)
    : pool(p)
{
}

QString FWSPoolWriter::hostName()
{
    return Tools::fileHostName();
}

QString FWSPoolWriter::userName()
{
    return Tools::fileUserName();
}

static QString boolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

void FWSPoolWriter::writeIPv4(const FWSAddressEntry &entry, IPv4 gateway)
{
    if (entry.ip().isNull() && entry.netmask().isNull() && gateway.isNull())
        return;
    writeStartElement(QStringLiteral("IPv4"));
    // Each part is written only when it is set, since the reader leaves a missing one
    // default-constructed.
    if (!entry.ip().isNull())
        writeAttribute(QStringLiteral("IP"), entry.ip().toString());
    if (!entry.netmask().isNull())
        writeAttribute(QStringLiteral("Netmask"), entry.netmask().toString());
    if (!gateway.isNull())
        writeAttribute(QStringLiteral("Gateway"), gateway.toString());
    writeEndElement();
}

// "0x" and the value in upper-case hexadecimal digits, zero-padded.
static QString hex(quint64 value, int digits)
{
    // For example, hex(0x1A2B, 8) turns "1a2b" into "1A2B", pads it to "00001A2B" and gives
    // "0x00001A2B". A value with more digits than asked for is not cut, and the reader parses the
    // result back with base 0.
    return QLatin1String("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// ISO 8601; milliseconds only when there are any, so that they survive.
static QString isoDate(const QDateTime &date)
{
    // An invalid date becomes an empty attribute, which the reader skips, so the date stays
    // invalid after a round trip.
    if (!date.isValid())
        return QString();
    return date.toString(date.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
}

// Anything reported besides the MAC, so that whatever a device reported or a
// file held is written back.
static bool hasReport(const FWSClientInfo &info)
{
    // A default-constructed info with the same MAC stands for "nothing reported"; any field that
    // differs from it makes a DiscoveryInfo element worth writing.
    FWSClientInfo blank;
    blank.mac = info.mac;
    return info != blank;
}

// The text of a TCP entry (its line) as the element's text, where the reader
// takes it trimmed; a text with white space at either end, and the text of
// a MAC entry, as the "Value" attribute, which is read as it stands.
void FWSPoolWriter::writeResetText(const ResetSpec &reset)
{
    // With no text, neither element text nor a Value attribute is written.
    if (reset.pin.isEmpty())
        return;
    if (reset.mode == ResetSpec::TCP && reset.pin.trimmed() == reset.pin)
        writeExactCharacters(reset.pin);
    else
        writeAttribute(QStringLiteral("Value"), reset.pin);
}

bool FWSPoolWriter::save(QIODevice *device)
{
    setDevice(device);
    writeStartDocument();
    writeStartElement(QStringLiteral("VantrelFirmwareServer"));
    writeAttribute(QStringLiteral("xmlns"), QLatin1String(Vz::PoolStateNamespace));
    // These are the machine's and user's names at save time, not the ones read from the file.
    writeAttribute(QStringLiteral("HostName"), hostName());
    writeAttribute(QStringLiteral("UserName"), userName());
    writeAttribute(QStringLiteral("Expanded"), boolText(pool.isExpanded()));
    writeAttribute(QStringLiteral("Enabled"), boolText(pool.isEnabled()));

    for (const FWSClientItem *c : pool.clients()) {
        const QString macText = c->info.mac.toString();
        writeStartElement(QStringLiteral("Client"));
        writeAttribute(QStringLiteral("MAC"), macText);
        writeAttribute(QStringLiteral("Enabled"), boolText(c->enabled));
        writeIPv4(c->properties.address, c->properties.gateway);
        if (!c->properties.subArch.isEmpty())
            writeExactTextElement(QStringLiteral("SubArch"), c->properties.subArch);

        for (const ResetSpec &r : c->resets) {
            // Entries of any other mode are left out of the file.
            if (r.mode != ResetSpec::Serial && r.mode != ResetSpec::MAC && r.mode != ResetSpec::TCP)
                continue;
            writeStartElement(QStringLiteral("Reset"));
            writeAttribute(QStringLiteral("Mode"), ResetSpec::modeName(r.mode));
            if (r.mode == ResetSpec::MAC) {
                // A MAC entry aimed at the client's own MAC needs no Location; readClient creates
                // exactly such an entry for a client without resets.
                if (r.location != macText)
                    writeAttribute(QStringLiteral("Location"), r.location);
            } else {
                writeAttributeIfNotEmpty(QStringLiteral("Location"), r.location);
            }
            if (r.mode == ResetSpec::Serial)
                writeAttributeIfNotEmpty(QStringLiteral("Pin"), r.pin);
            else
                writeResetText(r);
            writeEndElement();
        }

        const FWSClientInfo &info = c->info;
        if (hasReport(info)) {
            writeStartElement(QStringLiteral("DiscoveryInfo"));
            writeIPv4(info.address, info.gateway);
            // Board is written only when at least one of its five fields is set.
            if (info.boardId || info.dateCodeD || info.dateCodeS || !info.boardName.isEmpty()
                || !info.systemName.isEmpty()) {
                writeStartElement(QStringLiteral("Board"));
                if (info.boardId)
                    writeAttribute(QStringLiteral("ID"), QString::number(info.boardId));
                if (info.dateCodeD)
                    writeAttribute(QStringLiteral("D"), QString::number(info.dateCodeD));
                if (info.dateCodeS)
                    writeAttribute(QStringLiteral("S"), QString::number(info.dateCodeS));
                writeAttributeIfNotEmpty(QStringLiteral("Name"), info.boardName);
                writeAttributeIfNotEmpty(QStringLiteral("SystemName"), info.systemName);
                writeEndElement();
            }
            if (info.cpuId) {
                writeStartElement(QStringLiteral("CPU"));
                writeAttribute(QStringLiteral("ID"), hex(info.cpuId, 8));
                writeEndElement();
            }
            // Made is always written, even with serial 0 and no date. "0x0000000000000000" reads
            // back as 0, and the reader skips an empty Date.
            writeStartElement(QStringLiteral("Made"));
            writeAttribute(QStringLiteral("SerialNumber"), hex(info.serialNumber, 16));
            writeAttribute(QStringLiteral("Date"), isoDate(info.madeDate));
            writeEndElement();
            // -1 is "not reported"; any other mode was reported or read.
            if (info.netMode != -1) {
                writeStartElement(QStringLiteral("Network"));
                writeAttribute(QStringLiteral("Mode"), FWSClientInfo::networkModeName(info.netMode));
                writeEndElement();
            }
            // Development mode follows the same -1 convention as the network mode above.
            if (info.devMode != -1) {
                writeStartElement(QStringLiteral("Development"));
                writeAttribute(QStringLiteral("Mode"), QString::number(info.devMode));
                writeEndElement();
            }
            writeEndElement();
        }
        writeEndElement();
    }
    writeEndElement();
    writeEndDocument();
    // This is the stream writer's error flag, which is set when the device failed to take the
    // data.
    return !hasError();
}
