/*
 * Picks the boot file for one device. A pool firmware folder that is itself a file is used as it
 * stands. Inside a folder, exactly one readable file matching the device's sub-architecture, or
 * else its vendor class, is accepted. The result is cached in the device's bootFile, and later
 * calls return that cached value unchecked until something clears it.
 */
#include "fws_boot_file_lookup.h"

#include "fws_service_host.h"
#include "fws_state.h"
#include "visible-controls.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Whether a file name has the form <name>-*firmware.kzf without regard to
// case. The name is taken as it is: '*', '?', '[' and ']' in a vendor class
// or sub-architecture stand for themselves.
bool isBootFileFor(const QString &file, const QString &name)
{
    const QString prefix = name + QLatin1Char('-');
    static const QString suffix = QStringLiteral("firmware.kzf");
    // The length check keeps prefix and suffix from overlapping. For name "abc",
    // "abc-firmware.kzf" (16 = 4 + 12) matches, and so does "ABC-v2-Firmware.KZF".
    return file.size() >= prefix.size() + suffix.size() && file.startsWith(prefix, Qt::CaseInsensitive)
        && file.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

FWSBootFileLookup::FWSBootFileLookup(FWSServiceHost &owner)
    : host(owner)
{
}

QString FWSBootFileLookup::bootFile(FWSClientItem *cli) const
{
    const FWSPoolItem *pool = cli ? cli->pool() : nullptr;
    // A device without a pool, or a disabled device or pool, has no boot file.
    if (!pool || !cli->enabled || !pool->isEnabled())
        return QString();
    if (!cli->bootFile.isEmpty())
        return cli->bootFile;
    const QString folder = pool->firmwareFolder();
    if (folder.isEmpty())
        return QString();
    const QFileInfo info(folder);
    if (!info.exists()) {
        host.log(cli->info.mac, FWSServiceHost::toWarning(tr("%1 does not exist").arg(folder)), true);
        return QString();
    }
    if (info.isFile()) {
        cli->bootFile = folder;
        return folder;
    }
    const IPv4 address = cli->info.address.ip();
    if (!info.isDir()) {
        host.log(address, FWSServiceHost::toWarning(tr("%1 is not file nor directory").arg(folder)), true);
        return QString();
    }
    // The sub-architecture property, when set, wins over the vendor class the device sent.
    const QString name = !cli->properties.subArch.isEmpty() ? cli->properties.subArch : cli->vendorClass;
    QStringList found;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &entry : entries)
        if (isBootFileFor(entry, name))
            found << entry;
    if (found.isEmpty()) {
        host.log(address,
                 FWSServiceHost::toError(tr("No firmware for %1 in %2.").arg(Tools::visibleControls(name), folder)),
                 true);
        return QString();
    }
    // Several matches are an error just like none at all: no file is guessed.
    if (found.size() > 1) {
        host.log(address,
                 FWSServiceHost::toError(
                     tr("Multiple firmwares for %1 in %2.").arg(Tools::visibleControls(name), folder)),
                 true);
        return QString();
    }
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + found.first());
    // The found file is checked again after cleanPath, since it may have gone or changed type
    // since the listing.
    const QFileInfo file(path);
    if (!file.exists()) {
        host.log(address, FWSServiceHost::toError(tr("%1 does not exist.").arg(path)), true);
        return QString();
    }
    if (!file.isFile()) {
        host.log(address, FWSServiceHost::toError(tr("%1 is not a file.").arg(path)), true);
        return QString();
    }
    cli->bootFile = path;
    return path;
}
