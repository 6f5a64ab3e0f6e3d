#ifndef QTSINGLEAPPLICATION_H
#define QTSINGLEAPPLICATION_H

#include <QApplication>

class SingleInstanceGuard;

// An application that knows whether another instance with its id already
// runs for the user, and passes messages of later starts to the first.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(const QString &id, int &argc, char **argv);

    bool isRunning();
    bool sendMessage(const QString &message, int timeout = 5000);
    // Why the instances cannot meet or a message did not arrive; empty when
    // all is well.
    QString errorString() const;

signals:
    void messageReceived(const QString &message);

private:
    SingleInstanceGuard *guard;
};

#endif
