#include "wholefile.h"
#include "syserr-posix.h"

#include <cerrno>

void WholeFile::close()
{
    QFile::close();
    failed = false;
}

qint64 WholeFile::writeData(const char *data, qint64 length)
{
    // A short write keeps no reason; writing the rest either goes on (room
    // was made meanwhile) or fails at once with the system's reason.
    qint64 done = 0;
    while (done < length) {
        const qint64 n = QFile::writeData(data + done, length - done);
        if (n <= 0) {
            if (error() == QFileDevice::NoError)
                setErrorString(Tools::systemErrorString(EIO));
            failed = true;
            return -1;
        }
        done += n;
    }
    return done;
}
