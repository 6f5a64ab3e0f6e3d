/*
 * A QApplication that hands the running check, sending and error text to a SingleInstanceGuard
 * made from its id and parented to it, and re-emits the guard's received messages as its own
 * signal.
 */
#include "qtsingleapplication.h"

#include "single_instance_guard.h"

QtSingleApplication::QtSingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv)
    , guard(new SingleInstanceGuard(id, this))
{
    connect(guard, &SingleInstanceGuard::messageReceived, this, &QtSingleApplication::messageReceived);
}

bool QtSingleApplication::isRunning()
{
    return guard->isRunning();
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    return guard->sendMessage(message, timeout);
}

QString QtSingleApplication::errorString() const
{
    return guard->errorString();
}
