#ifndef TEST_SERVICE_FIXTURE_H
#define TEST_SERVICE_FIXTURE_H

// One service of the firmware server on a fake host, with a project pool and
// one device; the host's interface list is 192.0.2.1/25. Datagrams go to the
// service's entry point as the server's dispatcher would hand them on.

#include "device_fixture.h"
#include "fake_service_host.h"

template <class Service>
class ServiceFixture : public DeviceFixture
{
public:
    using Process = void (Service::*)(IPv4, const unsigned char *, unsigned);

    explicit ServiceFixture(Process entry)
        : process(entry)
    {
        host.setLocalAddresses({localEntry("192.0.2.1", "255.255.255.128")});
        setUp(host.deviceModel());
    }

    void receive(const QByteArray &datagram, const char *from = "192.0.2.20")
    {
        (service.*process)(ip(from), reinterpret_cast<const unsigned char *>(datagram.constData()),
                           unsigned(datagram.size()));
    }

    FakeServiceHost host;
    QList<FWSServiceHost::Datagram> &sent = host.sent;
    Service service{host};

private:
    Process process;
};

#endif
