/*
 * Tracks device entries by pointer without owning them. insert connects each member's destroyed()
 * signal and remove disconnects it. Either a remove or the destruction itself emits clientRemoved
 * once.
 */
#include "fws_client_set.h"

#include "fws_state.h"

FWSClientSet::FWSClientSet(QObject *parent)
    : QObject(parent)
{
}

bool FWSClientSet::insert(FWSClientItem *client)
{
    // A null or already present device is rejected, so clientAdded fires once per membership.
    if (!client || members.contains(client))
        return false;
    members.insert(client, client);
    connect(client, &QObject::destroyed, this, &FWSClientSet::clientDestroyed);
    emit clientAdded(client);
    return true;
}

bool FWSClientSet::remove(FWSClientItem *client)
{
    if (!client || !members.remove(client))
        return false;
    disconnect(client, &QObject::destroyed, this, &FWSClientSet::clientDestroyed);
    emit clientRemoved(client);
    return true;
}

bool FWSClientSet::contains(const FWSClientItem *client) const
{
    return client && members.contains(client);
}

void FWSClientSet::clientDestroyed()
{
    const QObject *gone = sender();
    // take() looks up the sender's QObject address; a device that is no longer a member emits
    // nothing.
    FWSClientItem *client = members.take(gone);
    if (client)
        emit clientRemoved(client);
}

FWSClientItem *FWSClientSet::find(IPv4 address) const
{
    // A linear scan in hash order: when several members share the key, which one is returned is
    // unspecified.
    for (FWSClientItem *c : members)
        if (c->info.address.ip() == address)
            return c;
    return nullptr;
}

FWSClientItem *FWSClientSet::find(Mac mac) const
{
    for (FWSClientItem *c : members)
        if (c->info.mac == mac)
            return c;
    return nullptr;
}
