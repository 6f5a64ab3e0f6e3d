#ifndef FWS_CLIENT_SET_H
#define FWS_CLIENT_SET_H

#include "ipv4.h"
#include "mac.h"

#include <QHash>
#include <QList>
#include <QObject>

class FWSClientItem;

// An unordered set of device entries, such as those with a transfer in
// progress. It owns nothing and forgets a device that is destroyed.
class FWSClientSet : public QObject
{
    Q_OBJECT

public:
    explicit FWSClientSet(QObject *parent = nullptr);

    bool insert(FWSClientItem *client);
    bool remove(FWSClientItem *client);
    bool contains(const FWSClientItem *client) const;
    int size() const { return members.size(); }
    QList<FWSClientItem *> clients() const { return members.values(); }

    // A member whose reported address, or reported MAC, equals the key.
    FWSClientItem *find(IPv4 address) const;
    FWSClientItem *find(Mac mac) const;

signals:
    void clientAdded(FWSClientItem *client);
    // After a destruction the pointer must not be dereferenced.
    void clientRemoved(FWSClientItem *client);

public slots:
    void clientDestroyed();

private:
    // By the QObject address, since a destroyed device is no longer an
    // FWSClientItem while destroyed() is emitted.
    QHash<const QObject *, FWSClientItem *> members;
};

#endif
