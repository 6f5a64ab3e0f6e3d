// The loaders of the TLS files a connection's settings name: a private key,
// a certificate, and a folder of certificates, each read from a file that
// holds the input.
#include "connection-settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString folder;

void put(const QString &name, const uint8_t *data, size_t size)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    ::close(fd);
}

void removeFolder()
{
    QDir(folder).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char name[] = "/tmp/fuzz-tls-files.XXXXXX";
    if (!::mkdtemp(name))
        std::abort();
    folder = QString::fromLocal8Bit(name);
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    put("input.crt", data, size);
    put("input.pem", data, size);
    put("input.der", data, size);
    const QString file = folder + QStringLiteral("/input.crt");
    volatile bool sink = ConnectionSettings::loadPrivateKey(file).isNull();
    sink = ConnectionSettings::loadCertificate(file).isNull();
    sink = ConnectionSettings::loadCertificates(folder).size() > 3;
    (void)sink;
    return 0;
}
