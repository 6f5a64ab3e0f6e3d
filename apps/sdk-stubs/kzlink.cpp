// kzlink, the stand-in of the SDK's firmware linker: writes an image made of
// a small header, the kernel and the data (a romfs image).
//
//     kzlink --kernel <file> --data <file> --output <image>
//            [-C <key file>] [--name <name>] [--version <version>]
//
// Header, all numbers big-endian:
//     0   "KZF1"
//     4   header size (180)
//     8   flags: bit 0 = signed with a key file
//     12  kernel size
//     16  data size
//     20  name, UTF-8, 64 bytes, zero-padded
//     84  version, UTF-8, 64 bytes, zero-padded
//     148 SHA-256 of kernel and data, or with -C their HMAC-SHA-256 keyed
//         with the key file's bytes
// then the kernel and the data.

#include "stubtool.h"

#include "boundedread.h"
#include "byteorder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>

namespace {

const char Tool[] = "kzlink";
const char Usage[] =
    "kzlink --kernel <file> --data <file> --output <image> [-C <key file>] "
    "[--name <name>] [--version <version>]";
const int HeaderSize = 180;
const int TextField = 64;

QByteArray textField(const QString &text)
{
    QByteArray field = text.toUtf8();
    // Cut at a character boundary: never before a continuation byte.
    int size = qMin(field.size(), TextField);
    while (size > 0 && size < field.size() && (uchar(field.at(size)) & 0xc0) == 0x80)
        --size;
    field.truncate(size);
    field.append(QByteArray(TextField - field.size(), '\0'));
    return field;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args;
    if (!StubTool::arguments(Tool, argc, argv, &args))
        return 1;
    QString error;

    QString kernelFile, dataFile, output, keyFile, name, version;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (i + 1 >= args.size())
            return StubTool::usage(Tool, Usage);
        const QString value = args.at(++i);
        if (arg == QLatin1String("--kernel"))
            kernelFile = value;
        else if (arg == QLatin1String("--data"))
            dataFile = value;
        else if (arg == QLatin1String("--output"))
            output = value;
        else if (arg == QLatin1String("-C"))
            keyFile = value;
        else if (arg == QLatin1String("--name"))
            name = value;
        else if (arg == QLatin1String("--version"))
            version = value;
        else
            return StubTool::usage(Tool, Usage);
    }
    if (kernelFile.isEmpty() || dataFile.isEmpty() || output.isEmpty())
        return StubTool::usage(Tool, Usage);

    QByteArray kernel, data, key;
    if (!Tools::readBounded(kernelFile, StubTool::MaxKernelSize, QStringLiteral("a kernel"), &kernel, &error)
        || !Tools::readBounded(dataFile, StubTool::MaxImageSize, QStringLiteral("an image"), &data, &error)
        || (!keyFile.isEmpty()
            && !Tools::readBounded(keyFile, StubTool::MaxKeySize, QStringLiteral("a key file"), &key, &error)))
        return StubTool::fail(Tool, error);

    const QByteArray payload = kernel + data;
    const QByteArray digest = keyFile.isEmpty()
        ? QCryptographicHash::hash(payload, QCryptographicHash::Sha256)
        : QMessageAuthenticationCode::hash(payload, key, QCryptographicHash::Sha256);

    QByteArray image("KZF1");
    image += Tools::bigEndianBytes<quint32>(HeaderSize);
    image += Tools::bigEndianBytes<quint32>(keyFile.isEmpty() ? 0 : 1);
    image += Tools::bigEndianBytes<quint32>(quint32(kernel.size()));
    image += Tools::bigEndianBytes<quint32>(quint32(data.size()));
    image += textField(name);
    image += textField(version);
    image += digest;
    image += payload;

    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!StubTool::writeFile(Tool, output, image))
        return 1;
    return 0;
}
