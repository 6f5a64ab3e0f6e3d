#ifndef VZ_TLS_FIXTURE_H
#define VZ_TLS_FIXTURE_H

// Keys and certificates made for the test by /usr/bin/openssl (RSA 2048): a
// small CA, a server certificate for localhost and 127.0.0.1 and a client
// certificate signed by it, a self-signed stranger that also claims
// localhost, a key with a pass phrase, DER copies, and the pair that the
// certificate generator's self-signed mode makes; certificates with odd
// names for the views.

#include "child_process.h"
#include "test_tmp.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class TlsFixture
{
public:
    static QString openssl() { return QStringLiteral("/usr/bin/openssl"); }
    static bool available() { return QFile::exists(openssl()); }

    TlsFixture() : dir(TestTmp::folderTemplate("tls")) {}

    // Makes every file; an empty result means success, else what failed.
    QString make()
    {
        if (!dir.isValid())
            return "no temporary folder";
        write("server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1,email:ops@example.org,DNS:device.example\n"
                            "extendedKeyUsage=serverAuth\n");
        write("client.ext", "extendedKeyUsage=clientAuth\n");
        QDir().mkpath(path("ca"));
        QDir().mkpath(path("empty"));
        const QList<QStringList> runs = {
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("ca.key"), "-out", path("ca/ca.crt"),
              "-days", "30", "-subj", "/CN=Test CA/OU=Lab/O=Morvane", "-addext", "basicConstraints=critical,CA:TRUE",
              "-addext", "keyUsage=critical,keyCertSign,cRLSign" },
            { "req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"), "-out", path("server.csr"),
              "-subj", "/CN=localhost/O=Morvane/OU=Device link/L=Hof/C=DE/ST=Bayern" },
            { "x509", "-req", "-in", path("server.csr"), "-CA", path("ca/ca.crt"), "-CAkey", path("ca.key"),
              "-CAcreateserial", "-days", "30", "-out", path("server.crt"), "-extfile", path("server.ext") },
            { "req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("client.key"), "-out", path("client.csr"),
              "-subj", "/CN=Channel client/O=Morvane" },
            { "x509", "-req", "-in", path("client.csr"), "-CA", path("ca/ca.crt"), "-CAkey", path("ca.key"),
              "-CAcreateserial", "-days", "30", "-out", path("client.crt"), "-extfile", path("client.ext") },
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("stranger.key"), "-out",
              path("stranger.crt"), "-days", "30", "-subj", "/CN=localhost/O=Stranger",
              "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1" },
            { "rsa", "-in", path("server.key"), "-aes128", "-passout", "pass:secret", "-out", path("locked.key") },
            { "rsa", "-in", path("server.key"), "-traditional", "-out", path("server-rsa.key") },
            { "rsa", "-in", path("server.key"), "-outform", "DER", "-out", path("server-key.der") },
            { "x509", "-in", path("server.crt"), "-outform", "DER", "-out", path("server.der") },
            // Names a view must escape, in an order it must keep; only a country.
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("odd.key"), "-out", path("odd.crt"),
              "-days", "30", "-subj", "/C=DE", "-addext",
              "subjectAltName=email:a<b>&c@example.org,DNS:first.example,DNS:x<y>.example,email:z@example.org" },
            // No name at all, issuer or subject.
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path("nameless.key"), "-out",
              path("nameless.crt"), "-days", "30", "-subj", "/", "-addext", "subjectAltName=DNS:nameless.example" },
            // The certificate generator's self-signed mode.
            { "req", "-x509", "-sha256", "-nodes", "-days", "30", "-subj", "/CN=localhost/O=Generated", "-text",
              "-utf8", "-newkey", "rsa:2048", "-keyout", path("generated.key"), "-out", path("generated.crt") },
        };
        for (const QStringList &args : runs) {
            TestChild::Options options;
            options.timeoutMs = 60000;
            const TestChild::Run r = TestChild::run(openssl(), args, options);
            if (r.exitCode != 0)
                return "openssl " + args.join(' ') + ": " + QString::fromLocal8Bit(r.err);
        }
        return QString();
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }

private:
    QTemporaryDir dir;
};

#endif
