/*
 * Reads the reset entries of an XML pool state file with a streaming reader. load by file name
 * opens the file and hands its device to load by device. That checks the root through
 * PoolStateFile::readRoot and then passes each child element to readClient. readClient gathers the
 * client's Reset children through readReset. The entry list and the force flag are shared by all
 * of them.
 */
#include "reset_reader.h"

#include "mac.h"
#include "pool_state_file.h"

#include <QFileInfo>

bool ResetReader::load(const QString &fileName, bool forced)
{
    force = forced;
    // Only the file form clears the list; the device form appends.
    list.clear();
    // A missing file is no error. One that is there but does not open (a
    // pipe, which is never waited for, or an oversized file) says why.
    if (!QFileInfo::exists(fileName))
        return true;
    if (!openFile(fileName))
        return false;
    const bool ok = load(device(), forced);
    closeFile();
    return ok;
}

bool ResetReader::load(QIODevice *in, bool forced)
{
    force = forced;
    // After openFile the device is already set, so it is not set again.
    if (device() != in)
        setDevice(in);
    if (!PoolStateFile::readRoot(*this))
        return false;
    while (!atEnd()) {
        // An end element at this level closes the root and ends the walk.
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
    // With force, every client counts as enabled; without it, a missing Enabled attribute counts
    // as true.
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
    // An enabled client without any Reset child gets one MAC-mode entry with its own address.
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
    // Inside means the reader is still within the Reset element, so the rest of it is skipped
    // after the entry is kept.
    switch (PoolStateFile::readReset(*this, mac, &spec)) {
    case PoolStateFile::Failed:
        return false;
    case PoolStateFile::AtEnd:
        list.append(spec);
        return true;
    case PoolStateFile::Inside:
        break;
    }
    list.append(spec);
    return skipElement();
}
