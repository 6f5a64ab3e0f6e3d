#ifndef TEST_DEVICE_FIXTURE_H
#define TEST_DEVICE_FIXTURE_H

// What the firmware server's tests share, whether they run the server or a
// service on a fake host: a project pool with one device, and requests and
// frames built from the documented byte layouts, not from the server's code.

#include "fws_state_model.h"
#include "pool_fixture.h"

#include <QDir>
#include <QFile>
#include <QNetworkAddressEntry>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace Fixture {

inline QByteArray be16(quint16 v)
{
    return QByteArray() + char(v >> 8) + char(v);
}

inline QByteArray be32(quint32 v)
{
    return be16(quint16(v >> 16)) + be16(quint16(v));
}

inline QByteArray macBytes(quint64 mac)
{
    QByteArray b;
    for (int i = 5; i >= 0; --i)
        b += char(mac >> (8 * i));
    return b;
}

// A DHCP-format request: op 1, Ethernet, xid 0x11223344, secs 7, the MAC,
// the magic cookie, then the options as given (end option not added).
inline QByteArray dhcpHeader(quint64 mac, quint32 ciaddr = 0)
{
    QByteArray b(240, '\0');
    b[0] = 1;
    b[1] = 1;
    b[2] = 6;
    b.replace(4, 4, be32(0x11223344));
    b.replace(8, 2, be16(7));
    b.replace(12, 4, be32(ciaddr));
    b.replace(28, 6, macBytes(mac));
    b.replace(236, 4, QByteArray("\x63\x82\x53\x63", 4));
    return b;
}

inline QByteArray option(int code, const QByteArray &value)
{
    return QByteArray() + char(code) + char(value.size()) + value;
}

// DISCOVER (1) or REQUEST (3) with a vendor class and, when given, option 50.
inline QByteArray dhcp(int type, quint64 mac, const QByteArray &vendor = "Z7r3", quint32 requested = 0)
{
    QByteArray b = dhcpHeader(mac) + option(53, QByteArray(1, char(type))) + option(60, vendor);
    if (requested)
        b += option(50, be32(requested));
    return b + char(255);
}

inline QByteArray tftpRead(const QByteArray &name, const QByteArray &mode = "octet")
{
    return QByteArray("\0\1", 2) + name + '\0' + mode + '\0';
}

inline QByteArray tftpAck(quint16 block)
{
    return QByteArray("\0\4", 2) + be16(block);
}

// The options of a reply as code -> value, in their order.
inline QList<QPair<int, QByteArray>> replyOptions(const QByteArray &reply)
{
    QList<QPair<int, QByteArray>> out;
    int pos = 240;
    while (pos < reply.size()) {
        const int code = quint8(reply.at(pos));
        if (code == 255) {
            out << qMakePair(255, QByteArray());
            break;
        }
        const int length = quint8(reply.at(pos + 1));
        out << qMakePair(code, reply.mid(pos + 2, length));
        pos += 2 + length;
    }
    return out;
}

inline quint32 ipValue(const char *text)
{
    return ip(text).value();
}


// DISCOVER frames from the documented byte layout, never by the server's
// builder.
inline unsigned char crc8(const QByteArray &bytes)
{
    // Dallas/Maxim, reflected polynomial 0x8C, initial value 0xFF.
    unsigned char crc = 0xFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
    }
    return crc;
}

inline QByteArray tlv(quint16 tag, const QByteArray &data)
{
    return be16(quint16(data.size() + 2)) + be16(tag) + data;
}

inline QByteArray macTlv(quint64 mac)
{
    return tlv(0x1500, macBytes(mac));
}

inline QByteArray frame(quint16 command, const QByteArray &tlvs = QByteArray())
{
    const QByteArray body = QByteArray("DISCOVER") + be16(command) + tlvs;
    return body + char(crc8(body));
}

// Frames of the configuration transfers, from a device.
inline QByteArray dataBlock(quint64 mac, quint32 total, quint32 offset, const QByteArray &data)
{
    return frame(6, macTlv(mac) + tlv(0x1122, be32(total)) + tlv(0x1121, be32(offset)) + tlv(0x0020, data));
}

inline QByteArray ack(quint64 mac, quint32 offset)
{
    return frame(7, macTlv(mac) + tlv(0x1121, be32(offset)));
}

// A device's answer to a scan.
inline QByteArray info(quint64 mac, const QByteArray &boardName = "ctl", quint32 boardId = 18)
{
    return frame(2, macTlv(mac) + tlv(0x0301, boardName) + tlv(0x1101, be32(boardId))
                        + tlv(0x1803, QByteArray::fromHex("0000001234567800")));
}

} // namespace Fixture

// One project pool "demo" with its firmware folder, and one device
// 02:00:00:00:00:01 configured as 192.0.2.20/25 with the gateway
// 192.0.2.126, in the model that setUp() is given.
class DeviceFixture
{
public:
    static constexpr quint64 Device = 0x020000000001;

    static QNetworkAddressEntry localEntry(const char *address, const char *netmask)
    {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QLatin1String(address)));
        e.setNetmask(QHostAddress(QLatin1String(netmask)));
        return e;
    }

    QString firmwareFolder() const { return dir.filePath(QStringLiteral("firmware")); }

    QString writeImage(const QString &name, qint64 size)
    {
        const QString path = firmwareFolder() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(int(qMin<qint64>(size, 1 << 20)), '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 31 + 7);
        for (qint64 left = size; left > 0;) {
            const qint64 n = qMin<qint64>(left, chunk.size());
            f.write(chunk.constData(), n);
            left -= n;
        }
        return path;
    }

    // The device as the address service leaves it after an acknowledgement.
    void assign()
    {
        device->dhcp = FWSClientItem::Assigned;
        device->stateTime = now;
        device->info.address = device->properties.address;
    }

    void setNow(qint64 secondsLater) { model->setNow(now.addSecs(secondsLater)); }

    QTemporaryDir dir;
    FakeProject project; // outlives the pool
    FWSStateModel *model = nullptr;
    FWSPoolItem *pool = nullptr;
    FWSClientItem *device = nullptr;
    QDateTime now;

protected:
    DeviceFixture()
        : project(dir.filePath(QStringLiteral("demo.kzp")))
    {
        QDir().mkpath(firmwareFolder());
    }

    void setUp(FWSStateModel &owner)
    {
        model = &owner;
        now = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        model->setNow(now);
        pool = model->loadPool(&project);
        project.setPool(pool);
        device = new FWSClientItem;
        device->info.mac = Mac(Device);
        device->properties.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
        device->properties.gateway = ip("192.0.2.126");
        model->addClient(pool, device);
    }
};

// The texts of captured message signals.
inline QStringList texts(const QSignalSpy &spy, int column)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(column).toString();
    return out;
}

#endif
