#include "reset_reader.h"

#include "constants.h"
#include "mac.h"

#include <QFile>

bool ResetReader::load(const QString &fileName, bool forced)
{
    force = forced;
    list.clear();
    {
        QFile probe(fileName);
        if (!probe.open(QIODevice::ReadOnly))
            return true;
    }
    if (!openFile(fileName))
        return true;
    const bool ok = load(device(), forced);
    closeFile();
    return ok;
}

bool ResetReader::load(QIODevice *in, bool forced)
{
    force = forced;
    if (device() != in)
        setDevice(in);
    if (readNext() != StartDocument)
        return raiseError(tr("This doesn't look like an XML file."));
    if (readNext() != StartElement || name() != QLatin1String("VantrelFirmwareServer")
        || namespaceUri() != QLatin1String(Vz::PoolStateNamespace))
        return raiseError(tr("This doesn't look like a state file."));
    while (!atEnd()) {
        if (readNext() == EndElement)
            break;
        if (!readClient())
            break;
    }
    return !hasError();
}

bool ResetReader::readClient()
{
    if (hasError())
        return false;
    if (tokenType() != StartElement || name() != QLatin1String("Client"))
        return raiseError(tr("Client element expected"));
    const bool enabled = force || boolAttribute("Enabled", true);
    if (hasError())
        return false;
    Mac mac;
    if (!mac.fromString(attributes().value(QLatin1String("MAC")).toString()))
        return raiseError(tr("Client element misses MAC address"));

    const int before = list.size();
    for (;;) {
        const TokenType type = readNext();
        if (type == EndElement)
            break;
        if (type != StartElement) {
            if (!hasError())
                raiseError(tr("Element expected."));
            break;
        }
        if (enabled && name() == QLatin1String("Reset")) {
            if (!readReset(mac))
                break;
        } else if (!skipElement()) {
            break;
        }
    }
    if (hasError())
        return false;
    if (enabled && list.size() == before) {
        ResetSpec own;
        own.mode = ResetSpec::MAC;
        own.location = mac.toString();
        list.append(own);
    }
    return true;
}

bool ResetReader::readReset(const Mac &mac)
{
    ResetSpec spec;
    const QXmlStreamAttributes attrs = attributes();
    spec.pin = attrs.value(QLatin1String("Value")).toString();
    const QString mode = attrs.value(QLatin1String("Mode")).toString();
    if (mode == QLatin1String("MAC")) {
        spec.mode = ResetSpec::MAC;
        spec.location = attrs.value(QLatin1String("Location")).toString();
        if (spec.location.isEmpty())
            spec.location = mac.toString();
    } else if (mode == QLatin1String("Serial")) {
        spec.mode = ResetSpec::Serial;
        spec.location = attrs.value(QLatin1String("Location")).toString();
        spec.pin = attrs.value(QLatin1String("Pin")).toString();
    } else if (mode == QLatin1String("TCP")) {
        spec.mode = ResetSpec::TCP;
        spec.location = attrs.value(QLatin1String("Location")).toString();
        const TokenType type = readNext();
        if (type == EndElement) {
            list.append(spec);
            return true;
        }
        if (type != Characters) {
            if (!hasError())
                raiseError(tr("Characters expected"));
            return false;
        }
        spec.pin = text().toString().trimmed();
    } else if (mode.isEmpty()) {
        return raiseError(tr("Reset mode not given"));
    } else {
        return raiseError(tr("Reset mode %1 not valid").arg(mode));
    }
    list.append(spec);
    return skipElement();
}
