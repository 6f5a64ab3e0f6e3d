#ifndef FWS_RESET_RUNNER_H
#define FWS_RESET_RUNNER_H

#include "reset.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

// Carries out the reset entries of devices for the firmware server without
// blocking the GUI thread: a serial pulse, a host lookup and a TCP connect
// each run on a worker thread of their own. A device's entries run one
// after the other in their order; different devices run side by side, at
// most MaxWorkers at a time. An entry that the server can carry out at once
// (the DISCOVER reset frame through its own socket) is handed back to it, in
// its place in the order.
//
// The workers hold their entries as plain bytes (ResetSpec::Prepared) and
// nothing of the GUI thread or of Qt's text: their outcomes come back as
// queued calls and become lines here, which leave through message().
// Destroying the runner drops the entries that have not started, waits a
// moment for those that run, and leaves the rest to end on their own: their
// outcomes go nowhere.
class FWSResetRunner : public QObject
{
    Q_OBJECT

public:
    enum {
        MaxWorkers = 8,
        // How long the destructor waits for running entries, in ms. A
        // host lookup cannot be cut short; it is left behind.
        ShutdownWait = 1000
    };

    // Carries out an entry on the calling thread when it can do so at once;
    // false leaves it to a worker.
    using LocalReset = std::function<bool(const ResetSpec &)>;

    explicit FWSResetRunner(const LocalReset &local, QObject *parent = nullptr);
    ~FWSResetRunner() override;

    // Queues a device's entries behind those it still has waiting. The
    // device is only a key: it is never dereferenced.
    void run(const void *device, const QList<ResetSpec> &entries);

    // Workers of every runner that have not ended yet, those left behind by
    // a destroyed runner included.
    static int liveWorkers();

signals:
    // "[FWS] Reset <entry>" as an entry starts, a warning when it failed.
    void message(const QString &str);

private:
    struct Shared;
    struct Job;
    static void *work(void *job);

    // Starts what a device can start now.
    void advance(const void *device);
    // A thread that cannot start is said through message().
    void startWorker(const void *device, const ResetSpec &spec);
    void finished(const void *device, const ResetSpec::Outcome &outcome);

    LocalReset local;
    std::shared_ptr<Shared> shared;
    // Entries waiting per device, the one running on a worker excluded.
    QHash<const void *, QList<ResetSpec>> queues;
    QHash<const void *, ResetSpec> busy; // devices with an entry on a worker
    QList<const void *> waitingForWorker;
};

#endif
