/*
 * Runs device reset entries, each on its own detached POSIX thread, with at most one running per
 * device and at most MaxWorkers in all. run queues entries per device, and advance takes them in
 * order. The local handler consumes those it can; for the rest, advance starts a worker or parks
 * the device in waitingForWorker. A worker carries out its prepared entry and posts the outcome to
 * finished through the Qt event loop. finished frees the slot and advances that device and any
 * waiting ones. Workers reach the runner only through the shared block, so a runner can be
 * destroyed while threads still run.
 */
#include "fws_reset_runner.h"

#include "fws_service_host.h"
#include "syserr-posix.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace {

// Counts worker threads across all runners, from just before a thread is created until it no
// longer touches its job or the shared block.
std::atomic<int> workersAlive{0};

} // namespace

// What a runner and its workers share. It outlives the runner as long as a
// worker holds it.
struct FWSResetRunner::Shared
{
    std::mutex mutex;
    std::condition_variable done;
    FWSResetRunner *runner = nullptr; // null once the runner is going
    // The number of workers started and not yet finished; the destructor waits for it to reach 0.
    int running = 0;
};

// One entry on its way to a worker thread, which owns it.
struct FWSResetRunner::Job
{
    std::shared_ptr<Shared> shared;
    // The device pointer serves only as a key handed back to finished and is never dereferenced
    // here.
    const void *device;
    ResetSpec::Prepared entry;
};

FWSResetRunner::FWSResetRunner(const LocalReset &localReset, QObject *parent)
    : QObject(parent)
    , local(localReset)
    , shared(std::make_shared<Shared>())
{
    shared->runner = this;
}

FWSResetRunner::~FWSResetRunner()
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->runner = nullptr;
    // The wait lasts at most ShutdownWait ms. Workers still running afterwards keep Shared alive
    // through their Job and find runner null.
    shared->done.wait_for(lock, std::chrono::milliseconds(ShutdownWait), [this] { return shared->running == 0; });
}

int FWSResetRunner::liveWorkers()
{
    return workersAlive.load();
}

void FWSResetRunner::run(const void *device, const QList<ResetSpec> &entries)
{
    if (entries.isEmpty())
        return;
    queues[device] += entries;
    advance(device);
}

void FWSResetRunner::advance(const void *device)
{
    // busy holds one entry per device, so a device's next entry waits until the previous one has
    // finished.
    while (!busy.contains(device)) {
        auto waiting = queues.find(device);
        if (waiting == queues.end())
            return;
        const ResetSpec spec = waiting->takeFirst();
        if (waiting->isEmpty())
            queues.erase(waiting);
        // The local handler runs synchronously; a true result means it handled the entry, and the
        // next one is taken.
        if (local && local(spec))
            continue;
        if (busy.size() >= MaxWorkers) {
            // The entry goes back to the front so the order is kept, and the device is listed once
            // for finished to resume.
            queues[device].prepend(spec);
            if (!waitingForWorker.contains(device))
                waitingForWorker.append(device);
            return;
        }
        emit message(QLatin1String("[FWS] Reset ") + spec.dump());
        // On success busy now holds the device and the loop ends. If no thread could be made, the
        // entry is dropped and the loop goes on with the next one.
        startWorker(device, spec);
    }
}

void FWSResetRunner::startWorker(const void *device, const ResetSpec &spec)
{
    auto *job = new Job{shared, device, spec.prepare()};
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // The worker is counted before its thread exists, so a destructor running meanwhile waits
        // for it.
        ++shared->running;
    }
    ++workersAlive;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attributes, &FWSResetRunner::work, job);
    pthread_attr_destroy(&attributes);
    if (rc == 0) {
        busy.insert(device, spec);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        --shared->running;
    }
    --workersAlive;
    delete job;
    emit message(FWSServiceHost::toWarning(tr("No thread for the reset: %1").arg(Tools::systemErrorString(rc))));
}

void *FWSResetRunner::work(void *arg)
{
    {
        const std::unique_ptr<Job> job(static_cast<Job *>(arg));
        // The reset runs outside the lock, so it does not hold up the destructor or other workers.
        const ResetSpec::Outcome outcome = ResetSpec::carryOut(job->entry);
        Shared &shared = *job->shared;
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Posted under the lock: the runner cannot go meanwhile, and the
        // call is dropped should it go before the call is delivered.
        if (FWSResetRunner *runner = shared.runner) {
            const void *device = job->device;
            QMetaObject::invokeMethod(
                runner, [runner, device, outcome] { runner->finished(device, outcome); }, Qt::QueuedConnection);
        }
        --shared.running;
        shared.done.notify_all();
    }
    // This runs after the block, once the job and its reference to Shared have been released.
    --workersAlive;
    return nullptr;
}

void FWSResetRunner::finished(const void *device, const ResetSpec::Outcome &outcome)
{
    const ResetSpec spec = busy.take(device);
    if (outcome.code != ResetSpec::Outcome::Done)
        emit message(FWSServiceHost::toWarning(spec.errorText(outcome)));
    advance(device);
    // Freed slots go to devices in the order they started waiting; advance lists a device again if
    // it still finds every slot full.
    while (busy.size() < MaxWorkers && !waitingForWorker.isEmpty())
        advance(waitingForWorker.takeFirst());
}
