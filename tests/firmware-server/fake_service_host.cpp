/*
 * Stands in for the firmware server's service host in tests. Each send is appended to `sent` and
 * announced by datagramSent(), and each report becomes one of the class's own signals. Local
 * interface matching is handed to an unbound UDPSocket loaded with a fixed address list.
 * attachTransfer sets a new transfer's failure interval by kind and forwards its retry and fail
 * signals to whichever std::function the test has set.
 */
#include "fake_service_host.h"

#include "fws_state_model.h"

// Registering these types lets them be carried by queued signal connections between a service and
// a test.
FakeServiceHost::FakeServiceHost()
    : model(new FWSStateModel(nullptr))
{
    qRegisterMetaType<IPv4>("IPv4");
    qRegisterMetaType<Mac>("Mac");
    qRegisterMetaType<FWSClientItem *>();
}

FakeServiceHost::~FakeServiceHost()
{
    // The model is created without a parent, so only this delete frees it.
    delete model;
}

void FakeServiceHost::setLocalAddresses(const QList<QNetworkAddressEntry> &entries)
{
    interfaces.setFixedLocalAddresses(entries);
}

bool FakeServiceHost::broadcast(const void *data, unsigned length, const char *label)
{
    // A broadcast has no peer, so it is recorded with a default address entry; the leading true
    // flag sets it apart from sendTo's records, which carry false.
    record(Datagram{true, FWSAddressEntry(), QByteArray(static_cast<const char *>(data), int(length)),
                    QString::fromLatin1(label)});
    return true;
}

bool FakeServiceHost::sendTo(const FWSAddressEntry &peer, const void *head, unsigned headLength, const void *body,
                             unsigned bodyLength, const char *label)
{
    // Head and body are joined into one payload, as a single datagram would carry them; an empty
    // body adds nothing.
    QByteArray data(static_cast<const char *>(head), int(headLength));
    if (bodyLength)
        data.append(static_cast<const char *>(body), int(bodyLength));
    record(Datagram{false, peer, data, QString::fromLatin1(label)});
    return true;
}

void FakeServiceHost::record(const Datagram &datagram)
{
    sent << datagram;
    emit datagramSent();
}

IPv4 FakeServiceHost::findInterfaceAddress(const FWSAddressEntry &entry)
{
    return fromHostAddress(interfaces.doFindInterfaceAddress(entry));
}

void FakeServiceHost::attachTransfer(FWSTFTPState *state, Transfer kind)
{
    state->setFailTimeout(kind == Transfer::Boot ? tftpFailMs : configFailMs);
    // While the test has left retry or fail unset, that signal is dropped.
    connect(state, &FWSTFTPState::retry, this, [this, kind](FWSClientItem *cli) {
        if (retry)
            retry(kind, cli);
    });
    connect(state, &FWSTFTPState::fail, this, [this, kind](FWSClientItem *cli) {
        if (fail)
            fail(kind, cli);
    });
}
