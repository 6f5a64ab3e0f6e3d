#ifndef FWS_STATE_H
#define FWS_STATE_H

// The firmware server's data: its settings, the device pools (one per open
// project and the pool "Other" for devices of no project), the device
// entries with what was configured for them and what they reported, and
// their configuration images. Everything lives on kzmgr's GUI thread.

#include "fws_address_entry.h"
#include "ipv4.h"
#include "mac.h"
#include "reset.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class FWSPoolItem;
class FWSProjectLink;
class FWSState;
class FWSStateModel;
class FWSTFTPState;

// A device's configuration image: a buffer of exactly 4096 bytes and the
// number of bytes in use. The registry store works on its buffer.
class FWSClientRegistry
{
public:
    enum { Size = 4096 };

    FWSClientRegistry();
    FWSClientRegistry(const FWSClientRegistry &other);
    FWSClientRegistry &operator=(const FWSClientRegistry &other);
    ~FWSClientRegistry();

    // Takes the first 4096 bytes at most; the used length becomes their
    // number, bytes beyond stay as they were.
    FWSClientRegistry &operator=(const QByteArray &bytes);
    // Equal used lengths and equal used bytes.
    bool operator==(const FWSClientRegistry &other) const;
    bool operator!=(const FWSClientRegistry &other) const { return !(*this == other); }

    unsigned char *buffer() { return buf; }
    const unsigned char *buffer() const { return buf; }
    unsigned usedLength() const { return used; }
    void setUsedLength(unsigned n);

    // Adds the default entries that a device image must hold; values the
    // image already has are kept.
    void initConfig();

private:
    unsigned char *buf;
    unsigned used = 0;
};

// What a device reported about itself in a DISCOVER information answer, or
// what the pool state file stored of it.
class FWSClientInfo
{
    Q_DECLARE_TR_FUNCTIONS(FWSClientInfo)

public:
    Mac mac;
    FWSAddressEntry address; // the address in use
    IPv4 gateway;
    qint32 netMode = -1;     // 0 disabled, 1 DHCP, 2 static; -1 not reported
    qint32 devMode = -1;     // 0 or 1; -1 not reported
    quint32 boardId = 0;
    QString boardName;
    QString systemName;
    quint32 cpuId = 0;
    quint64 serialNumber = 0;
    QDateTime madeDate;
    quint32 dateCodeS = 0;
    quint32 dateCodeD = 0;

    bool operator==(const FWSClientInfo &o) const;
    bool operator!=(const FWSClientInfo &o) const { return !(*this == o); }

    // The board name (or board id), "-" and the serial number without its
    // low byte: ctl-18.
    QString prettyName() const;
    // prettyName() with the date codes and the system name:
    // ctl-18 S1148 D1248 (sys).
    QString toDescription() const;
    // Two lines for the device information dialog.
    QStringList formatted() const;
    // All three of CPU id, board id and serial number were reported.
    bool isComplete() const { return cpuId && boardId && serialNumber; }

    static QString networkModeName(int mode);
    static int networkMode(const QString &name);
    // A date code of at most 9999 as four digits, its two low digits first.
    static QString dateCodeText(quint32 code);
};

// What the user configured for a device.
class FWSClientProperties
{
public:
    IPv4 gateway;
    FWSAddressEntry address; // the address the address service hands out
    QString subArch;         // selects the boot file; empty: none

    bool operator==(const FWSClientProperties &o) const
    {
        return gateway == o.gateway && address == o.address && subArch == o.subArch;
    }
    bool operator!=(const FWSClientProperties &o) const { return !(*this == o); }
};

// One device entry of a pool, found by the MAC it reported. Its QObject
// parent is the pool it lies in.
class FWSClientItem : public QObject
{
    Q_OBJECT

public:
    enum DHCPState { Undefined = 0, Offered = 1, Assigned = 2 };

    explicit FWSClientItem(FWSPoolItem *pool = nullptr);
    ~FWSClientItem() override;

    FWSPoolItem *pool() const;

    // Offered expires after 60 s, Assigned after the pool's lease time, both
    // at once when the clock went back.
    bool isExpired(const QDateTime &now) const;
    // In no pool, or in the pool "Other".
    bool isAlienClient() const;

    static QString dhcpStateName(int state);
    static int dhcpState(const QString &name);

    // Takes the other entry's information, reset entries, properties and
    // enabled flag; the rest of this entry stays.
    void cloneFrom(const FWSClientItem &other);

    FWSClientProperties properties;
    FWSClientInfo info;
    DHCPState dhcp = Undefined;
    QDateTime stateTime;           // of the last offer or acknowledgement
    QString vendorClass;           // sent with the last address request
    QString bootFile;              // found for the last offer
    std::unique_ptr<FWSTFTPState> tftp;   // running boot-file transfer
    std::unique_ptr<FWSTFTPState> config; // running configuration transfer
    FWSClientRegistry registry;    // the last downloaded image
    QList<ResetSpec> resets;
    bool enabled = true;
};

// The firmware server's settings.
struct FWSConfig
{
    bool enabled = false;
    int logMode = 1; // 0 none, 1 this manager, 2 the log server
    IPv4 logServer;
    IPv4 defaultGateway;

    bool operator==(const FWSConfig &o) const
    {
        return enabled == o.enabled && logMode == o.logMode && logServer == o.logServer
            && defaultGateway == o.defaultGateway;
    }
    bool operator!=(const FWSConfig &o) const { return !(*this == o); }
};

// A device pool: the devices of one open project, or the pool "Other".
class FWSPoolItem : public QObject
{
    Q_OBJECT

public:
    explicit FWSPoolItem(FWSState *state);
    ~FWSPoolItem() override;

    FWSState *state() const { return owner; }
    FWSProjectLink *project() const { return proj; }
    void setProject(FWSProjectLink *project) { proj = project; }

    QString stateFile() const { return file; }
    void setStateFile(const QString &path) { file = path; }
    QString name() const { return poolName; }
    void setName(const QString &name) { poolName = name; }
    QString firmwareFolder() const { return firmware; }
    void setFirmwareFolder(const QString &folder) { firmware = folder; }

    // Seconds: 900 for a stored 0, at least 30.
    quint32 leaseTime() const;
    void setLeaseTime(quint32 seconds) { lease = seconds; }

    bool isExpanded() const { return expanded; }
    void setExpanded(bool on) { expanded = on; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool on) { enabled = on; }

    bool isDirty() const { return dirty; }
    // Emits dirtyChanged when the flag changes, and once more for a pool
    // whose last save failed, so that its project saves it again.
    void setDirty(bool on);
    // The last save failed; the pool stays dirty.
    void setSaveFailed() { saveFailed = true; }

    bool isAlienPool() const;

    int clientCount() const { return list.size(); }
    FWSClientItem *client(int index) const { return list.value(index); }
    const QList<FWSClientItem *> &clients() const { return list; }
    int indexOf(const FWSClientItem *client) const { return list.indexOf(const_cast<FWSClientItem *>(client)); }

    FWSClientItem *findFirstClient(Mac mac) const;
    FWSClientItem *findFirstClient(IPv4 address) const;
    FWSClientItem *findFirstAssignedClient(IPv4 address) const;
    int findFirst(Mac mac) const;
    int findFirst(IPv4 address) const;

    // Makes the pool the device's parent and puts it at index, or at the end
    // when index is out of range. Marks nothing dirty.
    void addClient(FWSClientItem *client, int index = -1);
    // Takes the device at index (which must exist) out; the caller owns it.
    FWSClientItem *removeClient(int index);
    void clear();

    QList<Mac> macs() const;
    void resetClients();

    // The project is going away: the pool forgets it and leaves the model.
    void projectDestroyed();
    void savePool();

signals:
    void dirtyChanged(bool dirty);

private:
    FWSState *owner;
    FWSProjectLink *proj = nullptr;
    QString file;
    QString poolName;
    QString firmware;
    quint32 lease = 0;
    QList<FWSClientItem *> list;
    bool expanded = false;
    bool enabled = true;
    bool dirty = false;
    bool saveFailed = false;
};

// The settings and the ordered list of pools.
class FWSState : public QObject
{
    Q_OBJECT

public:
    explicit FWSState(FWSStateModel *model);
    ~FWSState() override;

    FWSStateModel *model() const { return owner; }

    void loadDefaultState();
    void ensureAlienPool();
    void clear();

    int poolCount() const { return pools.size(); }
    FWSPoolItem *pool(int index) const { return pools.value(index); }
    int find(const FWSPoolItem *pool) const { return pools.indexOf(const_cast<FWSPoolItem *>(pool)); }
    FWSPoolItem *alienPool() const { return alien; }

    FWSClientItem *findFirstClient(Mac mac) const;
    FWSClientItem *findFirstAssignedClient(IPv4 address) const;
    QList<FWSClientItem *> findAll(Mac mac) const;

    void saveConfig() const;
    void restoreConfig();

    // The list itself, changed only by the model.
    QList<FWSPoolItem *> pools;
    FWSConfig config;

private:
    FWSStateModel *owner;
    FWSPoolItem *alien = nullptr;
};

Q_DECLARE_METATYPE(FWSClientRegistry)
Q_DECLARE_METATYPE(FWSClientInfo)

#endif
