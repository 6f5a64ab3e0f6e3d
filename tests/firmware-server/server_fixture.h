#ifndef TEST_SERVER_FIXTURE_H
#define TEST_SERVER_FIXTURE_H

// A firmware server with a project pool and one device, its sends captured,
// for tests that run in a network namespace of their own (the server binds
// port 65533 there). The host's interface list is 192.0.2.1/25.

#include "device_fixture.h"
#include "fws_server.h"

class ServerFixture : public DeviceFixture
{
public:
    ServerFixture()
    {
        server.setLocalAddresses({localEntry("192.0.2.1", "255.255.255.128")});
        server.setSendHook([this](const FWSServer::Datagram &d) { sent << d; });
        setUp(*server.model());
    }

    void receive(const QByteArray &datagram, const char *from = "192.0.2.20", int port = FWSServer::Port)
    {
        server.dispatch(ip(from), port, reinterpret_cast<const unsigned char *>(datagram.constData()),
                        unsigned(datagram.size()));
    }

    FWSServer server;
    QList<FWSServer::Datagram> sent;
};

#endif
