/*
 * Loads a pool state document into an FWSPoolItem by walking the XML with the stream reader calls
 * of XmlFileParser. load(path) picks the first readable file among the path and its ".tmp" and
 * ".bak" copies and hands each opened one to load(QIODevice). That overload clears the pool, reads
 * the root's attributes, then reads one Client element after another. readClient builds an
 * FWSClientItem from its child elements and delegates IPv4, DiscoveryInfo and Reset to their own
 * readers. Every reader stops at the first raised error, which the callers then see through
 * hasError().
 */
#include "fws_pool_reader.h"

#include "fws_state.h"
#include "pool_state_file.h"

#include <QDebug>
#include <QFileInfo>

FWSPoolReader::FWSPoolReader(FWSPoolItem *p)
    : pool(p)
{
}

bool FWSPoolReader::load(const QString &path)
{
    // The results of an earlier load(path) are dropped, so foundFile(), failures() and usedFile()
    // describe only this call.
    found = false;
    used.clear();
    failed.clear();
    // The main file comes first, then its copies. The first one that parses wins, and the later
    // ones are not looked at.
    for (const QString &candidate : {path, path + QLatin1String(".tmp"), path + QLatin1String(".bak")}) {
        // Looked at, not opened: opening a pipe would block.
        const QFileInfo probe(candidate);
        if (!probe.exists() || !probe.isReadable())
            continue;
        found = true;
        if (!openFile(candidate)) {
            // Refused (a pipe, an oversized file) or failed: said like a
            // damaged file, with no place in it.
            failed.append({candidate, 0, 0, openFailureReason()});
            continue;
        }
        const bool ok = load(device());
        closeFile();
        // This is set before the outcome is known. A document that fails part way has already
        // cleared the pool and left what it read there, so this file is the one the pool holds
        // until a later candidate replaces it.
        used = candidate;
        if (ok)
            return true;
        failed.append({candidate, lineNumber(), columnNumber(), QXmlStreamReader::errorString()});
    }
    // At least one candidate existed but none parsed. The pool holds the partial content of the
    // last file opened, or is untouched if none could be opened.
    if (found)
        return false;
    // No candidate existed, so load(QIODevice) never ran and the pool, host and user are
    // unchanged.
    return !hasError();
}

bool FWSPoolReader::load(QIODevice *in)
{
    if (device() != in)
        setDevice(in);
    // These are cleared before the root is checked, so even a document with a bad root leaves an
    // empty pool and empty names.
    pool->clear();
    host.clear();
    user.clear();
    if (!PoolStateFile::readRoot(*this))
        return false;
    const QXmlStreamAttributes attrs = attributes();
    host = attrs.value(QLatin1String("HostName")).toString();
    user = attrs.value(QLatin1String("UserName")).toString();
    // A missing Expanded or Enabled attribute reads as true.
    pool->setExpanded(boolAttribute("Expanded", true));
    pool->setEnabled(boolAttribute("Enabled", true));
    if (hasError())
        return false;
    while (!atEnd()) {
        // The EndElement met here is the root's, because readClient consumes each Client up to its
        // own end.
        if (readNext() == EndElement)
            break;
        // Every other token must be a Client start element. readClient raises an error otherwise,
        // and that error ends the loop.
        if (!readClient())
            break;
    }
    return !hasError();
}

bool FWSPoolReader::ignore()
{
    qDebug("Element %s ignored", name().toLocal8Bit().constData());
    return skipElement();
}

bool FWSPoolReader::readClient()
{
    if (hasError())
        return false;
    if (tokenType() != StartElement || name() != QLatin1String("Client"))
        return raiseError(tr("Client element expected"));
    Mac mac;
    if (!mac.fromString(attributes().value(QLatin1String("MAC")).toString()))
        return raiseError(tr("Client element misses MAC address"));

    // The item belongs to this method until addClient hands it to the pool; if an error is raised
    // it is deleted instead.
    auto *client = new FWSClientItem;
    client->info.mac = mac;
    client->enabled = boolAttribute("Enabled", true);
    while (!hasError()) {
        const TokenType type = readNext();
        if (type == EndElement)
            break;
        if (type != StartElement) {
            if (!hasError())
                raiseError(tr("Element expected."));
            break;
        }
        // The child readers' return values are not checked; their errors surface through
        // hasError() in the loop condition.
        if (name() == QLatin1String("IPv4"))
            readIPv4(&client->properties.address, &client->properties.gateway);
        else if (name() == QLatin1String("SubArch"))
            client->properties.subArch = readCharacters();
        else if (name() == QLatin1String("Reset"))
            readReset(client);
        else if (name() == QLatin1String("DiscoveryInfo"))
            readDiscoveryInfo(&client->info);
        else
            ignore();
    }
    if (hasError()) {
        delete client;
        return false;
    }
    // A client without any Reset element gets one MAC reset aimed at its own MAC text, so every
    // client added has at least one reset entry.
    if (client->resets.isEmpty()) {
        ResetSpec own;
        own.mode = ResetSpec::MAC;
        own.location = mac.toString();
        client->resets.append(own);
    }
    pool->addClient(client);
    return true;
}

bool FWSPoolReader::readIPv4(FWSAddressEntry *entry, IPv4 *gateway)
{
    IPv4 values[3];
    const char *names[3] = {"IP", "Netmask", "Gateway"};
    for (int i = 0; i < 3; ++i) {
        const QString text = attributes().value(QLatin1String(names[i])).toString();
        if (!text.isEmpty() && !values[i].fromString(text))
            return raiseError(tr("\"%1\" is not an IP address").arg(text));
    }
    *entry = FWSAddressEntry(values[0], values[1]);
    *gateway = values[2];
    // All attributes are read before skipElement moves past the element's end, so the caller
    // continues from there.
    return skipElement();
}

bool FWSPoolReader::readDiscoveryInfo(FWSClientInfo *info)
{
    while (!hasError()) {
        const TokenType type = readNext();
        // This is the end of DiscoveryInfo itself.
        if (type == EndElement)
            return true;
        if (type != StartElement)
            return hasError() ? false : raiseError(tr("Element expected."));

        const QXmlStreamAttributes attrs = attributes();
        const auto text = [&attrs](const char *attribute) { return attrs.value(QLatin1String(attribute)).toString(); };
        const QStringRef element = name();
        bool ok = true;
        if (element == QLatin1String("IPv4")) {
            readIPv4(&info->address, &info->gateway);
            // readIPv4 has already consumed the element, so the skipElement below must not run for
            // it.
            continue;
        } else if (element == QLatin1String("Board")) {
            const QString id = text("ID");
            if (!id.isEmpty()) {
                info->boardId = id.toUInt(&ok, 10);
                if (!ok)
                    return raiseError(tr("%1 is not a Board ID").arg(id));
            }
            // Name and SystemName are replaced only when the attribute is present. An empty
            // attribute clears the value, while a missing one keeps it.
            if (attrs.hasAttribute(QLatin1String("Name")))
                info->boardName = text("Name");
            if (attrs.hasAttribute(QLatin1String("SystemName")))
                info->systemName = text("SystemName");
            // Date codes that are no number read as none.
            info->dateCodeD = text("D").toUInt(&ok, 10);
            info->dateCodeS = text("S").toUInt(&ok, 10);
        } else if (element == QLatin1String("CPU")) {
            const QString id = text("ID");
            if (!id.isEmpty()) {
                // Base 0 accepts the "0x" prefix the writer puts before CPU IDs and serial
                // numbers; for example, "0x0000ABCD" reads as 43981.
                info->cpuId = id.toUInt(&ok, 0);
                if (!ok)
                    return raiseError(tr("%1 is not a CPU ID").arg(id));
            }
        } else if (element == QLatin1String("Made")) {
            const QString serial = text("SerialNumber");
            if (!serial.isEmpty()) {
                info->serialNumber = serial.toULongLong(&ok, 0);
                if (!ok)
                    return raiseError(tr("%1 is not a serial number").arg(serial));
            }
            const QString date = text("Date");
            if (!date.isEmpty()) {
                info->madeDate = QDateTime::fromString(date, Qt::ISODate);
                if (!info->madeDate.isValid())
                    return raiseError(tr("\"%1\" is not a valid date/time").arg(date));
            }
        } else if (element == QLatin1String("Network")) {
            const QString mode = text("Mode");
            if (!mode.isEmpty()) {
                info->netMode = FWSClientInfo::networkMode(mode);
                // networkMode gives -1 for text it does not know. That is the writer's value for
                // "not reported", so such text is refused rather than stored.
                if (info->netMode == -1)
                    return raiseError(tr("\"%1\" is not a network mode").arg(mode));
            }
        } else if (element == QLatin1String("Development")) {
            const QString mode = text("Mode");
            if (!mode.isEmpty()) {
                info->devMode = mode.toInt(&ok, 10);
                if (!ok)
                    return raiseError(tr("\"%1\" is not a development mode").arg(mode));
            }
        } else {
            ignore();
            continue;
        }
        // These elements carry only attributes; skipping moves the reader past their end before
        // the next readNext.
        skipElement();
    }
    // This is reached only when an error stopped the loop.
    return false;
}

bool FWSPoolReader::readReset(FWSClientItem *client)
{
    ResetSpec spec;
    switch (PoolStateFile::readReset(*this, client->info.mac, &spec)) {
    case PoolStateFile::Failed:
        return false;
    // The reader already stands at the end of Reset, so skipping again would consume the parent's
    // tokens.
    case PoolStateFile::AtEnd:
        client->resets.append(spec);
        return true;
    case PoolStateFile::Inside:
        break;
    }
    // The reader stopped inside the element, so the entry is kept and the rest of the element is
    // skipped.
    client->resets.append(spec);
    return skipElement();
}
