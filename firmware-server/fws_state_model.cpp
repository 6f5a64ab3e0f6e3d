/*
 * Presents the firmware server's state as a two-level Qt item model with four columns: pools are
 * top-level rows, and each pool's devices are its child rows. An index's internal id is 0 for a
 * pool row, and for a device row it is its pool's row plus one. Every change to the rows runs
 * inside a LayoutChange, which puts the view's persistent indexes back on their items afterwards.
 * Pools are read from the project's personal or shared state file when a project opens, and
 * written back by savePool while dirty; a file that fails to read is kept under a ".damaged" name.
 * Drag and drop carries a pool or device position as text in the private MIME type.
 */
#include "fws_state_model.h"

#include "flasher.h"
#include "fws_pool_reader.h"
#include "fws_pool_writer.h"
#include "fws_project_link.h"
#include "fws_server.h"
#include "header.h"
#include "personal-name.h"
#include "project_spec.h"
#include "regularfile.h"
#include "savefile.h"
#include "syserr-posix.h"

#include <QGuiApplication>
#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMimeData>
#include <QPalette>
#include <QSize>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Q_INIT_RESOURCE may not be used inside a namespace, so it is called from this plain static
// function instead.
static void initIconResources()
{
    Q_INIT_RESOURCE(fwsicons);
}

// mimeData writes this format and dropMimeData reads it: "p" for pool row p, or "p.r" for device
// row r of pool p.
const char FWSStateModel::MimeType[] = "x-private-kzmgr/item-index";

namespace {

// Builds the path of an image under the ":/icons/" resource folder from a bare file name.
QIcon icon(const char *name)
{
    return QIcon(QLatin1String(":/icons/") + QLatin1String(name));
}

} // namespace

// A null address shows as the translated "None"; any other address shows its usual text.
QString ip2txt(IPv4 address)
{
    if (address.isNull())
        return QCoreApplication::translate("IPv4", "None");
    return address.toString();
}

// Keeps the persistent indexes of the view (selection, current row, the
// rows that flash) on their pools and devices while the tree changes shape:
// every structural change is one layout change, after which each persistent
// index is put back on the item it stood on, or dropped when the item left.
class LayoutChange
{
public:
    // layoutAboutToBeChanged must go out before the persistent indexes are read. Each index is
    // then recorded as a pool pointer, a device pointer and a column, because the rows will shift.
    explicit LayoutChange(FWSStateModel *m)
        : model(m)
    {
        emit model->layoutAboutToBeChanged();
        before = model->persistentIndexList();
        for (const QModelIndex &ix : qAsConst(before)) {
            Item item;
            model->findItem(ix, &item.pool, &item.client);
            item.column = ix.column();
            items << item;
        }
    }
    // Each recorded item is looked up again by pointer. One that is no longer in the tree gives an
    // invalid index, which drops its persistent index. The new list must be set before
    // layoutChanged goes out.
    ~LayoutChange()
    {
        QModelIndexList after;
        for (const Item &item : qAsConst(items)) {
            // A device with no replacement maps to itself.
            FWSClientItem *client = replacements.value(item.client, item.client);
            after << locate(item.pool, client, item.column);
        }
        model->changePersistentIndexList(before, after);
        emit model->layoutChanged();
    }
    LayoutChange(const LayoutChange &) = delete;
    LayoutChange &operator=(const LayoutChange &) = delete;

    // A device that is merged into another entry takes that entry's place.
    void replace(FWSClientItem *gone, FWSClientItem *by) { replacements.insert(gone, by); }

private:
    // client stays null for an index that stood on a pool row.
    struct Item
    {
        FWSPoolItem *pool = nullptr;
        FWSClientItem *client = nullptr;
        int column = 0;
    };

    // Only pointers are compared: items that left may be gone already.
    QModelIndex locate(FWSPoolItem *pool, FWSClientItem *client, int column) const
    {
        // A pool row is found by its pointer in the pool list; -1 means the pool left the list.
        if (!client) {
            const int p = model->state()->pools.indexOf(pool);
            return p < 0 ? QModelIndex() : model->modelIndex(p, -1, column);
        }
        // Every pool is searched, because a device may have moved to another pool during the
        // change.
        for (int p = 0; p < model->poolCount(); ++p) {
            const int c = model->pool(p)->clients().indexOf(client);
            if (c >= 0)
                return model->modelIndex(p, c, column);
        }
        return QModelIndex();
    }

    FWSStateModel *model;
    QModelIndexList before;
    QList<Item> items;
    QHash<FWSClientItem *, FWSClientItem *> replacements;
};

// The model's QObject parent is the server. The state gets this model as its owner, and its saved
// settings are restored right away.
FWSStateModel::FWSStateModel(FWSServer *server)
    : QAbstractItemModel(server)
    , srv(server)
    , flashers(new FlasherMap(this))
    , st(new FWSState(this))
{
    initIconResources();
    st->restoreConfig();
}

FWSStateModel::~FWSStateModel()
{
    // A pool whose write is still waiting is written before it goes.
    for (FWSPoolItem *p : qAsConst(st->pools))
        savePool(p);
    // The pools go first, while the model can still answer their questions.
    delete st;
    // With st null, rowCount, poolCount and pool answer as if empty for the rest of the teardown.
    st = nullptr;
}

// While fixedNow is valid it replaces the clock, so expiry is judged against that fixed moment.
QDateTime FWSStateModel::now() const
{
    return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime();
}

// --------------------------------------------------------------------------
// Shape

QModelIndex FWSStateModel::index(int row, int column, const QModelIndex &parent) const
{
    // A pool's children get their pool's row plus one as internal id. Example: column 1 of device
    // row 2 in pool 3 becomes createIndex(2, 1, 4).
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    // The offset of one keeps device ids from ever being 0, which marks a pool. A device row has
    // no children, so the next line returns an invalid index.
    if (parent.internalId() == 0)
        return createIndex(row, column, quintptr(parent.row() + 1));
    return QModelIndex();
}

// A pool row's parent is the root. A device row's parent is column 0 of the pool whose row is its
// internal id minus one.
QModelIndex FWSStateModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return QModelIndex();
    const int p = int(index.internalId()) - 1;
    // The pool list may have shrunk since the index was made.
    if (p >= poolCount())
        return QModelIndex();
    return createIndex(p, 0, quintptr(0));
}

// Nothing is shown while the server or the state is missing.
int FWSStateModel::rowCount(const QModelIndex &parent) const
{
    if (!srv || !st)
        return 0;
    if (!parent.isValid())
        return poolCount();
    // Only column 0 of a pool row has children; device rows and other columns have none.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const FWSPoolItem *p = pool(parent.row());
    return p ? p->clientCount() : 0;
}

// Project/MAC, IP, About and State, as headerData names them.
int FWSStateModel::columnCount(const QModelIndex &) const
{
    return 4;
}

bool FWSStateModel::hasChildren(const QModelIndex &parent) const
{
    // The root always reports children, even with no pools.
    if (!parent.isValid())
        return true;
    return rowCount(parent) > 0;
}

QVariant FWSStateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return Tools::headerText(section, orientation, role, {tr("Project/MAC"), tr("IP"), tr("About"), tr("State")});
}

// --------------------------------------------------------------------------
// Accessors

int FWSStateModel::poolCount() const
{
    return st ? st->poolCount() : 0;
}

FWSPoolItem *FWSStateModel::pool(int index) const
{
    return st ? st->pool(index) : nullptr;
}

// Gives the pool row for a pool index, or the internal id minus one for a device index. An
// out-of-range result becomes -1.
int FWSStateModel::poolIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const int p = index.internalId() == 0 ? index.row() : int(index.internalId()) - 1;
    return p >= 0 && p < poolCount() ? p : -1;
}

FWSPoolItem *FWSStateModel::pool(const QModelIndex &index) const
{
    const int p = poolIndex(index);
    return p < 0 ? nullptr : pool(p);
}

// Pool indexes and device rows past the end of their pool give -1.
int FWSStateModel::clientIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return -1;
    const FWSPoolItem *p = pool(index);
    return p && index.row() >= 0 && index.row() < p->clientCount() ? index.row() : -1;
}

FWSClientItem *FWSStateModel::client(int poolIndex, int clientIndex) const
{
    const FWSPoolItem *p = pool(poolIndex);
    return p ? p->client(clientIndex) : nullptr;
}

FWSClientItem *FWSStateModel::client(const QModelIndex &index) const
{
    const int c = clientIndex(index);
    // A non-negative clientIndex already proves that the pool exists.
    return c < 0 ? nullptr : pool(index)->client(c);
}

// No range check is made: a clientIndex below zero gives a pool index. Example: modelIndex(3, 2,
// 1) is device row 2 of pool 3, column 1, with id 4.
QModelIndex FWSStateModel::modelIndex(int poolIndex, int clientIndex, int column) const
{
    if (clientIndex < 0)
        return createIndex(poolIndex, column, quintptr(0));
    return createIndex(clientIndex, column, quintptr(poolIndex + 1));
}

QModelIndex FWSStateModel::modelIndex(FWSPoolItem *p, int column) const
{
    const int i = poolIndex(p);
    return i < 0 ? QModelIndex() : modelIndex(i, -1, column);
}

// An invalid index comes back when the device's pool is not in the list or the pool no longer
// holds the device.
QModelIndex FWSStateModel::modelIndex(FWSClientItem *c, int column) const
{
    if (!c)
        return QModelIndex();
    const int p = poolIndex(c->pool());
    if (p < 0)
        return QModelIndex();
    const int i = pool(p)->indexOf(c);
    return i < 0 ? QModelIndex() : modelIndex(p, i, column);
}

int FWSStateModel::poolIndex(const FWSPoolItem *p) const
{
    return p && st ? st->find(p) : -1;
}

int FWSStateModel::clientIndex(const FWSClientItem *c) const
{
    if (!c || !c->pool())
        return -1;
    return c->pool()->indexOf(c);
}

// Returns true when the pool exists and, if the caller asked for a device, the device exists too.
// So a pool index with clientOut given yields false, although *poolOut is still set.
bool FWSStateModel::findItem(const QModelIndex &index, FWSPoolItem **poolOut, FWSClientItem **clientOut) const
{
    FWSPoolItem *p = pool(index);
    FWSClientItem *c = p ? client(index) : nullptr;
    if (poolOut)
        *poolOut = p;
    if (clientOut)
        *clientOut = c;
    return p && (!clientOut || c);
}

FWSPoolItem *FWSStateModel::poolItem(const QModelIndex &index) const
{
    return pool(index);
}

FWSClientItem *FWSStateModel::clientItem(const QModelIndex &index) const
{
    return client(index);
}

// --------------------------------------------------------------------------
// Data

bool FWSStateModel::checkIPCollision(IPv4 address) const
{
    bool remembered = false;
    Mac first;
    for (const FWSPoolItem *p : st->pools) {
        for (const FWSClientItem *c : p->clients()) {
            if (c->info.address.ip() != address)
                continue;
            if (!remembered) {
                if (!c->info.mac.isNull()) {
                    first = c->info.mac;
                    remembered = true;
                }
            } else if (c->info.mac != first) {
                return true;
            }
        }
    }
    return false;
}

QVariant FWSStateModel::data(const QModelIndex &index, int role) const
{
    // The first two columns hint a width of 220, the others 0; every row hints a height of 20.
    if (role == Qt::SizeHintRole)
        return QSize(index.column() < 2 ? 220 : 0, 20);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);

    // The flashing state is taken from column 0 of the same row, so the whole row blinks together.
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole
        || (role == Qt::DecorationRole && index.column() == 0)) {
        const int state = flashers->flashingState(index.sibling(index.row(), 0));
        // Any positive state puts the bell in column 0. Odd states swap in the palette's Dark
        // background and BrightText foreground; even states fall through to the usual colours.
        if (state > 0) {
            if (role == Qt::DecorationRole)
                return icon("i16_bell.png");
            if (state & 1) {
                const QPalette palette = QGuiApplication::palette();
                return role == Qt::BackgroundRole ? palette.color(QPalette::Active, QPalette::Dark)
                                                  : palette.color(QPalette::Active, QPalette::BrightText);
            }
        }
    }

    FWSPoolItem *p = nullptr;
    FWSClientItem *c = nullptr;
    findItem(index, &p, &c);
    if (!p)
        return QVariant();
    // Rows with internal id 0 are pools.
    if (index.internalId() == 0)
        return poolData(p, index.column(), role);
    return c ? clientData(c, index.column(), role) : QVariant();
}

// Pools show data only in column 0.
QVariant FWSStateModel::poolData(const FWSPoolItem *p, int column, int role) const
{
    if (column != 0)
        return QVariant();
    switch (role) {
    case Qt::DecorationRole:
        return icon("i16_bricks.png");
    case Qt::CheckStateRole:
        // The pool "Other" has no check box.
        if (p->isAlienPool())
            return QVariant();
        return p->isEnabled() ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        if (p->project())
            return QDir::toNativeSeparators(p->project()->spec().projectFile);
        return QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // The pool "Other" reads "Other", or "name (Other)" when it carries a name of its own.
        if (p->isAlienPool()) {
            const QString other = tr("Other");
            if (!p->name().isEmpty() && p->name() != other)
                return tr("%1 (Other)").arg(p->name());
            return other;
        }
        // A project version, when present, follows the name in parentheses: "name (version)".
        const QString version = p->project() ? p->project()->spec().version : QString();
        if (version.isEmpty())
            return p->name();
        return p->name() + QLatin1String(" (") + version + QLatin1Char(')');
    }
    default:
        return QVariant();
    }
}

QVariant FWSStateModel::clientData(const FWSClientItem *c, int column, int role) const
{
    // Alien devices (in "Other" or in no pool) get no check box, no warning icon and no collision
    // colours.
    const bool alien = c->isAlienClient();
    const IPv4 configured = c->properties.address.ip();
    const IPv4 inUse = c->info.address.ip();
    switch (column) {
    case 0:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return c->info.mac.toString();
        if (role == Qt::DecorationRole) {
            // Expiry is tested before the DHCP state, so an expired offer or lease shows the error
            // icon.
            if (c->isExpired(now()))
                return icon("i16_brick_error.png");
            switch (c->dhcp) {
            case FWSClientItem::Offered:
                return icon("i16_tag_new.png");
            case FWSClientItem::Assigned:
                return icon("i16_brick_link.png");
            default:
                return icon("i16_brick.png");
            }
        }
        if (role == Qt::CheckStateRole && !alien)
            return c->enabled ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case 1:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // An alien device shows only its address in use, in parentheses, and nothing when none
            // was reported.
            if (alien)
                return inUse.isNull() ? QVariant() : QVariant(QLatin1Char('(') + inUse.toString() + QLatin1Char(')'));
            if (inUse == configured)
                return ip2txt(inUse);
            return tr("Want: %1, Uses: %2").arg(ip2txt(configured), ip2txt(inUse));
        case Qt::DecorationRole:
            // The warning shows when no address is configured, when the device uses a different
            // one, or when another MAC also uses the same address.
            if (!alien && (configured.isNull() || configured != inUse || checkIPCollision(inUse)))
                return icon("i16_exclamation.png");
            return QVariant();
        case Qt::ToolTipRole:
            if (alien)
                return QVariant();
            if (configured.isNull())
                return tr("There is no IP address configured for this client.");
            if (configured != inUse)
                return tr("The client uses a different IP address than expected.<br>Try resetting the client.");
            return QVariant();
        case Qt::BackgroundRole:
        case Qt::ForegroundRole:
            // Red when another MAC also uses the device's address in use, or its configured
            // address.
            if (!alien && (checkIPCollision(inUse) || checkIPCollision(configured)))
                return role == Qt::BackgroundRole ? QColor(255, 83, 83) : QColor(Qt::black);
            return QVariant();
        default:
            return QVariant();
        }
    case 2:
        // The description shows only once CPU id, board id and serial number were all reported.
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && c->info.isComplete())
            return c->info.toDescription();
        return QVariant();
    case 3: {
        // Progress comes from the running boot-file transfer. UserRole gives the bare number, or
        // nothing when no transfer runs.
        const int progress = c->tftp ? c->tftp->progress : -1;
        if (role == Qt::UserRole)
            return progress >= 0 ? QVariant(progress) : QVariant();
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        // A running transfer's percentage comes before expiry, and expiry comes before the DHCP
        // state.
        if (progress >= 0)
            return QString::number(progress) + QLatin1Char('%');
        if (c->isExpired(now()))
            return tr("Expired");
        if (c->dhcp == FWSClientItem::Offered)
            return tr("Offered");
        if (c->dhcp == FWSClientItem::Assigned)
            return tr("Assigned");
        return QVariant();
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags FWSStateModel::flags(const QModelIndex &index) const
{
    FWSPoolItem *p = nullptr;
    FWSClientItem *c = nullptr;
    findItem(index, &p, &c);
    // The root and stale indexes accept drops only.
    if (!p)
        return Qt::ItemIsDropEnabled;
    if (index.internalId() == 0) {
        // Pools are always enabled and take drops; column 0 gets a check box except for "Other".
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
        if (index.column() == 0 && !p->isAlienPool())
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    // A stale device index accepts drops only.
    if (!c)
        return Qt::ItemIsDropEnabled;
    // Devices are not drop targets. They are enabled only while their pool is enabled, so
    // disabling a pool greys its devices.
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == 0 && !c->isAlienClient())
        f |= Qt::ItemIsUserCheckable;
    if (p->isEnabled())
        f |= Qt::ItemIsEnabled;
    return f;
}

bool FWSStateModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check box of column 0 can be edited.
    if (role != Qt::CheckStateRole || index.column() != 0)
        return false;
    const bool on = value.toBool();
    FWSPoolItem *p = nullptr;
    FWSClientItem *c = nullptr;
    findItem(index, &p, &c);
    if (!p)
        return false;
    if (index.internalId() == 0) {
        // An unchanged flag reports success without marking the pool dirty.
        if (on == p->isEnabled())
            return true;
        p->setEnabled(on);
        p->setDirty(true);
        if (srv)
            srv->poolEnableChanged(p);
        emit dataChanged(index, index);
        // Every device row of the pool is repainted, since their flags follow the pool's enabled
        // flag.
        if (p->clientCount() > 0)
            emit dataChanged(modelIndex(index.row(), 0, 0), modelIndex(index.row(), p->clientCount() - 1, 0));
        return true;
    }
    if (!c)
        return false;
    // Same as for pools: a device whose flag did not change is left alone and its pool is not
    // marked dirty.
    if (on == c->enabled)
        return true;
    c->enabled = on;
    p->setDirty(true);
    if (srv)
        srv->clientEnableChanged(c);
    emit dataChanged(index, index);
    return true;
}

// --------------------------------------------------------------------------
// Notifications

void FWSStateModel::itemChanged(FWSPoolItem *p, ChangeMode mode)
{
    // All four columns of the pool row are repainted. Only a Persistent change marks the pool
    // dirty; DisplayOnly just repaints.
    const QModelIndex ix = modelIndex(p, 0);
    if (!ix.isValid())
        return;
    emit dataChanged(ix, ix.sibling(ix.row(), 3));
    if (mode == Persistent)
        triggerDirty(p);
}

void FWSStateModel::itemChanged(FWSClientItem *c, ChangeMode mode)
{
    // Repaints columns 0 to 3 of the device's row; a Persistent change also marks its pool dirty.
    const QModelIndex ix = modelIndex(c, 0);
    if (!ix.isValid())
        return;
    emit dataChanged(ix, modelIndex(poolIndex(c->pool()), ix.row(), 3));
    if (mode == Persistent)
        triggerDirty(c->pool());
}

// The pool "Other" is never marked dirty here, since savePool never writes it.
void FWSStateModel::triggerDirty(FWSPoolItem *p)
{
    if (p && !p->isAlienPool())
        p->setDirty(true);
}

void FWSStateModel::itemBlink(FWSClientItem *c)
{
    const QModelIndex ix = modelIndex(c, 0);
    if (!ix.isValid())
        return;
    // onFlash is connected only when flash hands back a flasher.
    if (Flasher *f = flashers->flash(ix, 10))
        connect(f, &Flasher::flash, this, &FWSStateModel::onFlash);
}

// Repaints columns 0 to 3 of the flashing row, keeping its internal id so the row stays in the
// same pool. An index dropped by a layout change is ignored.
void FWSStateModel::onFlash(const QPersistentModelIndex &ix, int)
{
    if (!ix.isValid())
        return;
    emit dataChanged(ix, createIndex(ix.row(), 3, ix.internalId()));
}

// The folding state is stored with the pool, so a change marks it dirty; an unchanged state leaves
// it clean.
void FWSStateModel::setExpanded(const QModelIndex &index, bool on)
{
    FWSPoolItem *p = poolItem(index);
    if (!p || p->isExpanded() == on)
        return;
    p->setExpanded(on);
    p->setDirty(true);
}

void FWSStateModel::itemExpanded(const QModelIndex &index)
{
    setExpanded(index, true);
}

void FWSStateModel::itemCollapsed(const QModelIndex &index)
{
    setExpanded(index, false);
}

// Debug text. For a device the first number is the internal id, its pool's row plus one. Example:
// device row 2 of pool 0 at column 0 reads "client 1.2 [2,0,1]".
QString FWSStateModel::dumpIndex(const QModelIndex &index)
{
    QString text;
    if (!index.isValid())
        text = QStringLiteral("(NULL)");
    else if (index.internalId() == 0)
        text = QStringLiteral("pool %1").arg(index.row());
    else
        text = QStringLiteral("client %1.%2").arg(index.internalId()).arg(index.row());
    return text + QStringLiteral(" [%1,%2,%3]").arg(index.row()).arg(index.column()).arg(index.internalId());
}

// --------------------------------------------------------------------------
// Pools and their files

namespace {

// Files are read and copied in pieces of 64 KiB.
const qint64 CopyPiece = 1 << 16;

// The same device and inode number mean one file, even under two names.
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
qint64 readPiece(QFile *file, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file->read(data + done, size - done);
        if (n < 0)
            return -1;
        // A read of zero bytes is the end of the file.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Whether the file at `path` holds the bytes of `in`, compared piece by
// piece.
bool holdsSameBytes(const QString &path, QFile *in)
{
    QFile other(path);
    QString reason;
    // Files of different sizes are never the same, and in is read again from its start.
    if (!Tools::openRegularFile(&other, -1, &reason) || other.size() != in->size() || !in->seek(0))
        return false;
    QByteArray a(int(CopyPiece), Qt::Uninitialized);
    QByteArray b(int(CopyPiece), Qt::Uninitialized);
    for (;;) {
        const qint64 n = readPiece(in, a.data(), CopyPiece);
        // Both files must give the same count for each piece; a shorter piece from either one
        // means they differ.
        if (n < 0 || readPiece(&other, b.data(), CopyPiece) != n)
            return false;
        // Both files ended together with every piece equal.
        if (n == 0)
            return true;
        if (std::memcmp(a.constData(), b.constData(), size_t(n)) != 0)
            return false;
    }
}

// Copies `in` to a new file `target` piece by piece, with the given mode.
bool copyOpenFile(QFile *in, mode_t mode, const QString &target, QString *why)
{
    // On any failure *why gets the reason and false comes back; a failed read or chmod also
    // cancels out.
    SaveFile out(target);
    if (!in->seek(0) || !out.open()) {
        *why = out.errorString().isEmpty() ? in->errorString() : out.errorString();
        return false;
    }
    QByteArray piece(int(CopyPiece), Qt::Uninitialized);
    for (;;) {
        const qint64 n = readPiece(in, piece.data(), CopyPiece);
        if (n < 0) {
            *why = in->errorString();
            out.cancel();
            return false;
        }
        if (n == 0)
            break;
        // fromRawData wraps only the n bytes read, without copying them.
        if (!out.writeAll(QByteArray::fromRawData(piece.constData(), int(n)))) {
            *why = out.errorString();
            return false;
        }
    }
    // The copy is as private as the file it keeps.
    if (::fchmod(out.file()->handle(), mode & 07777) != 0) {
        *why = Tools::systemErrorString();
        out.cancel();
        return false;
    }
    if (!out.commit()) {
        *why = out.errorString();
        return false;
    }
    return true;
}

} // namespace

// Returns null for no project. Otherwise it reads the project's state file into a new pool, fills
// in the pool from the project spec, takes the pool's devices out of "Other" and puts the pool
// into the model.
FWSPoolItem *FWSStateModel::loadPool(FWSProjectLink *project)
{
    if (!project)
        return nullptr;
    const ProjectSpec &spec = project->spec();
    auto *p = new FWSPoolItem(st);
    // A pool without a state file yet shows unfolded, as a file without the
    // flag reads: the devices the user enters next are seen.
    p->setExpanded(true);
    FWSPoolReader reader(p);
    const QString host = FWSPoolWriter::hostName();
    const QString user = FWSPoolWriter::userName();
    // The shared state file and the personal one for this user and host.
    const QString shared = spec.stateFile();
    const QString personal = spec.stateFile(user, host);

    // The personal copy when there is one; else the shared file, whose
    // pool is bound to the personal name when another user or machine wrote
    // it, so that it is read but never overwritten.
    QString file = personal;
    // The reader whose failures get the warning that keeps copies.
    const FWSPoolReader *last = &reader;
    FWSPoolReader again(p);
    bool ok;
    if (QFileInfo::exists(personal)) {
        ok = reader.load(personal);
    } else {
        file = shared;
        ok = reader.load(shared);
        // The shared file's recorded writer, passed through plainNameChars, is compared with this
        // user and host. An empty name leaves the shared file as the pool's own.
        const QString fileHost = Tools::plainNameChars(reader.hostName());
        const QString fileUser = Tools::plainNameChars(reader.userName());
        if (!fileHost.isEmpty() && !fileUser.isEmpty() && (fileHost != host || fileUser != user)) {
            file = personal;
            // The shared file's failures are reported without kept copies, since this pool never
            // writes that file.
            reportLoadFailures(reader, false);
            ok = again.load(personal);
            last = &again;
        }
    }
    reportLoadFailures(*last, true);
    // ok is used only for the debug line.
    if (ok)
        qDebug("%s: Loaded", qPrintable(file));

    // Saves go to whichever file was chosen above.
    p->setStateFile(file);
    p->setName(spec.name);
    p->setFirmwareFolder(spec.outputFilePath(QString()));
    p->setProject(project);

    // Devices of the project leave "Other".
    if (FWSPoolItem *other = st->alienPool()) {
        for (const FWSClientItem *c : p->clients()) {
            // A loop, because "Other" may hold more than one entry with the same MAC. Each removal
            // runs its own layout change before the new pool is in the list.
            while (FWSClientItem *dup = other->findFirstClient(c->info.mac))
                removeItem(dup);
        }
    }

    {
        // The block ends the layout change before returning, so the view sees the new pool at
        // once.
        LayoutChange change(this);
        const int otherAt = st->find(st->alienPool());
        // "Other" stays last when it was last. Example: [A, Other] becomes [A, B, Other]; without
        // "Other" the pool is appended.
        if (otherAt >= 0 && otherAt == st->pools.size() - 1)
            st->pools.insert(otherAt, p);
        else
            st->pools.append(p);
    }
    return p;
}

// Each failure is logged and sent to the server as a warning, with line and column when the reader
// gave a line above 0.
void FWSStateModel::reportLoadFailures(const FWSPoolReader &reader, bool keepCopies)
{
    const QList<FWSPoolReader::Failure> &failures = reader.failures();
    for (int i = 0; i < failures.size(); ++i) {
        const FWSPoolReader::Failure &f = failures.at(i);
        qDebug("%s:%lld.%lld: %s", qPrintable(f.file), f.line, f.column, qPrintable(f.reason));
        const QString file = QDir::toNativeSeparators(f.file);
        QString message = f.line > 0 ? tr("Cannot read device pool %1 (line %2, column %3): %4")
                                           .arg(file)
                                           .arg(f.line)
                                           .arg(f.column)
                                           .arg(f.reason)
                                     : tr("Cannot read device pool %1: %2").arg(file, f.reason);
        if (keepCopies) {
            // The next save replaces the file, and the one after it the
            // backup; a copy under a name of its own keeps what they held.
            QString why;
            const QString kept = keepCopyOf(f.file, &why);
            message += QLatin1String(". ");
            message += kept.isEmpty() ? tr("No copy of it could be kept: %1.").arg(why)
                                      : tr("The file is kept as %1.").arg(QDir::toNativeSeparators(kept));
        }
        // Said once, after the last file that failed.
        const QString used = reader.usedFile();
        // The note about the backup goes only on the last message, and only when the reader used a
        // different file than the one that failed.
        if (i == failures.size() - 1 && !used.isEmpty() && used != f.file) {
            message += QLatin1Char(' ');
            message += tr("The backup %1 is used instead.").arg(QDir::toNativeSeparators(used));
        }
        if (srv)
            emit srv->message(FWSServer::toWarning(message));
    }
}

// Returns the name of a kept copy of path, or an empty string with *why set. Names are tried in
// turn: an earlier copy that matches is used again, then a hard link, then a byte copy.
QString FWSStateModel::keepCopyOf(const QString &path, QString *why)
{
    // Never a blocking open, and never the whole file in memory: a pipe
    // keeps nothing to copy, and a damaged file may be of any size.
    QFile in(path);
    if (!Tools::openRegularFile(&in, -1, why))
        return QString();
    struct stat original;
    if (::fstat(in.handle(), &original) != 0) {
        *why = Tools::systemErrorString();
        return QString();
    }
    for (int n = 1;; ++n) {
        // n = 1 gives "path.damaged", then "path.damaged-2", "path.damaged-3" and so on.
        const QString target = path + (n == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(n));
        const QByteArray name = QFile::encodeName(target);
        struct stat earlier;
        // lstat does not follow links, so a symbolic link under the name fails S_ISREG and the
        // next number is tried.
        if (::lstat(name.constData(), &earlier) == 0) {
            // The copy an earlier open kept serves again: the same file, or
            // the same bytes.
            if (S_ISREG(earlier.st_mode) && (sameFile(earlier, original) || holdsSameBytes(target, &in)))
                return target;
            continue;
        }
        // A second name of the file itself: the same bytes and mode without
        // a copy. Saves put a new file in place of the old one by rename,
        // so this name keeps what the file holds now.
        if (::linkat(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
            == 0) {
            // The new name must lead to the inode that was opened and read.
            if (::lstat(name.constData(), &earlier) == 0 && sameFile(earlier, original))
                return target;
            // The path was given another file meanwhile: copy the one read.
            ::unlink(name.constData());
        } else if (errno == EEXIST) {
            continue;
        }
        // Where the file system refuses a second name, a copy.
        return copyOpenFile(&in, original.st_mode, target, why) ? target : QString();
    }
}

// Null, clean and "Other" pools return false without a write. Success clears the dirty flag and
// passes on the writer's warnings. Failure calls setSaveFailed, which keeps the pool dirty.
bool FWSStateModel::savePool(FWSPoolItem *p)
{
    if (!p || !p->isDirty() || p->isAlienPool())
        return false;
    FWSPoolWriter writer(*p);
    QString error;
    // A pipe or device under the file's name would be written in place,
    // and a pipe waits for a reader for ever; no such file reads back.
    struct stat st;
    // stat follows links, so a link to a regular file is written through. A missing file passes on
    // to the writer.
    if (::stat(QFile::encodeName(p->stateFile()).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = QCoreApplication::translate("Tools", "not a regular file");
    } else if (writer.saveFile(p->stateFile())) {
        qDebug("%s: Saved", qPrintable(p->stateFile()));
        p->setDirty(false);
        if (srv && !writer.warningString().isEmpty())
            emit srv->message(FWSServer::toWarning(writer.warningString()));
        return true;
    } else {
        error = writer.errorString();
    }
    qDebug("%s: Save failed", qPrintable(p->stateFile()));
    p->setSaveFailed();
    if (srv)
        emit srv->message(FWSServer::toWarning(
            tr("Cannot save device pool %1: %2").arg(QDir::toNativeSeparators(p->stateFile()), error)));
    return false;
}

void FWSStateModel::setConfig(const FWSConfig &config)
{
    // The settings are stored and saved without comparing them to the old ones first.
    st->config = config;
    st->saveConfig();
}

// --------------------------------------------------------------------------
// Adding, taking and removing rows

QModelIndex FWSStateModel::addClient(FWSPoolItem *p, FWSClientItem *c)
{
    // Returns an invalid index for a null device or a pool that is not in the model. The device is
    // appended, with the pool as its parent, and the pool is marked dirty.
    if (!c || poolIndex(p) < 0)
        return QModelIndex();
    {
        LayoutChange change(this);
        p->addClient(c, -1);
    }
    triggerDirty(p);
    return modelIndex(c, 0);
}

bool FWSStateModel::takeItem(FWSPoolItem *p)
{
    // "Other" can never be taken out. A taken pool is not deleted; the caller owns it.
    if (poolIndex(p) < 0 || p->isAlienPool())
        return false;
    // The change ends when the function returns, after the removal.
    LayoutChange change(this);
    st->pools.removeOne(p);
    return true;
}

bool FWSStateModel::removeItem(FWSPoolItem *p)
{
    if (!takeItem(p))
        return false;
    delete p;
    return true;
}

// The device leaves its pool but is not deleted; the caller owns it. Its pool is then marked
// dirty.
bool FWSStateModel::takeItem(FWSClientItem *c)
{
    if (!c)
        return false;
    FWSPoolItem *p = c->pool();
    if (poolIndex(p) < 0)
        return false;
    const int i = p->indexOf(c);
    if (i < 0)
        return false;
    {
        LayoutChange change(this);
        p->removeClient(i);
    }
    triggerDirty(p);
    return true;
}

bool FWSStateModel::removeItem(FWSClientItem *c)
{
    if (!takeItem(c))
        return false;
    delete c;
    return true;
}

// Rebuilds the pool's device list in the order of macs, skipping repeated MACs. Entries for known
// MACs keep their data, new MACs get fresh entries, and all others are deleted. Example: [A, B, C]
// with [C, A, A, D] gives [C, A, D], and B is deleted.
bool FWSStateModel::setPoolConfig(FWSPoolItem *p, const QList<Mac> &macs)
{
    const QModelIndex ix = modelIndex(p, 0);
    if (!ix.isValid())
        return false;
    emit dataChanged(ix, ix.sibling(ix.row(), 3));

    QList<FWSClientItem *> keep;
    QList<Mac> seen;
    for (const Mac &mac : macs) {
        if (seen.contains(mac))
            continue;
        seen << mac;
        FWSClientItem *found = nullptr;
        for (FWSClientItem *c : p->clients()) {
            if (c->info.mac == mac) {
                found = c;
                break;
            }
        }
        if (found) {
            // The kept entry is taken out so that the removal loop below leaves it alive.
            takeItem(found);
        } else {
            found = new FWSClientItem;
            found->info.mac = mac;
        }
        keep << found;
    }
    while (p->clientCount() > 0)
        if (!removeItem(p->client(0)))
            break;
    for (FWSClientItem *c : qAsConst(keep))
        addClient(p, c);
    triggerDirty(p);
    return true;
}

void FWSStateModel::setClientProperties(FWSClientItem *c, const FWSClientProperties &properties)
{
    // Equal properties change nothing and do not mark the pool dirty.
    if (!c || c->properties == properties)
        return;
    c->properties = properties;
    itemChanged(c, Persistent);
}

// Every other device with an offer or a lease that shares the address in use or the MAC falls back
// to Undefined. The change is display-only and is not saved.
void FWSStateModel::dropOtherAssignments(FWSClientItem *device, IPv4 address, Mac mac)
{
    for (FWSPoolItem *p : qAsConst(st->pools)) {
        for (FWSClientItem *c : p->clients()) {
            if (c == device || c->dhcp == FWSClientItem::Undefined)
                continue;
            if (c->info.address.ip() == address || c->info.mac == mac) {
                c->dhcp = FWSClientItem::Undefined;
                itemChanged(c, DisplayOnly);
            }
        }
    }
}

// --------------------------------------------------------------------------
// Drag and drop

Qt::DropActions FWSStateModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList FWSStateModel::mimeTypes() const
{
    return QStringList{QLatin1String(MimeType)};
}

QMimeData *FWSStateModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // Only the first index counts. It carries the project file as a URL and, for a device, the MAC
    // as text. Example: device row 3 of pool 1 gives "1.3".
    const QModelIndex ix = indexes.first();
    FWSPoolItem *p = pool(ix);
    if (!p)
        return nullptr;
    auto *data = new QMimeData;
    if (p->project())
        data->setUrls({QUrl::fromLocalFile(p->project()->spec().projectFile)});
    const int pi = poolIndex(ix);
    if (ix.internalId() != 0) {
        if (const FWSClientItem *c = client(ix))
            data->setText(c->info.mac.toString());
        data->setData(QLatin1String(MimeType), QByteArray::number(pi) + '.' + QByteArray::number(ix.row()));
    } else {
        data->setData(QLatin1String(MimeType), QByteArray::number(pi));
    }
    return data;
}

bool FWSStateModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                 const QModelIndex &parent)
{
    // An ignored drop counts as handled.
    if (action == Qt::IgnoreAction)
        return true;
    if (!data)
        return false;
    const QByteArray text = data->data(QLatin1String(MimeType));
    const int dot = text.indexOf('.');
    const bool device = dot >= 0;
    bool okP = false, okD = true;
    // Example: "2.5" gives p = 2 and d = 5; "2" gives a pool with d = -1.
    const int p = (device ? text.left(dot) : text).toInt(&okP, 10);
    const int d = device ? text.mid(dot + 1).toInt(&okD, 10) : -1;
    if (!okP || !okD)
        return false;
    // The device row is not range-checked here; copyItem and moveItem reject a row that does not
    // exist.
    if (p < 0 || p >= poolCount() || (device && d < 0))
        return false;
    const QModelIndex source = modelIndex(p, device ? d : -1, 0);

    QModelIndex target;
    // A drop on a row with row < 0 targets the pool itself, which means its end. Otherwise row is
    // the device position inside the pool.
    if (parent.isValid()) {
        const int t = poolIndex(parent);
        if (t < 0)
            return false;
        target = row < 0 ? modelIndex(t, -1, 0) : modelIndex(t, row, 0);
    } else if (row == 0) {
        // A drop at the very top targets the first device of the first pool, or the first pool.
        target = device ? modelIndex(0, 0, 0) : modelIndex(0, -1, 0);
    } else {
        // Elsewhere at the root a device goes to the end of the last pool, and a pool goes past
        // the last one, which moveItem treats as the end.
        target = device ? modelIndex(poolCount() - 1, -1, 0) : modelIndex(poolCount(), -1, 0);
    }

    QModelIndex result;
    if (action == Qt::CopyAction)
        result = copyItem(source, target);
    else if (action == Qt::MoveAction)
        result = moveItem(source, target);
    else
        return false;
    if (!result.isValid())
        return false;
    // Passes on the index where the copied or moved item now stands.
    emit dataDropped(result);
    return true;
}

QModelIndex FWSStateModel::copyItem(const QModelIndex &from, const QModelIndex &to)
{
    if (from == to)
        return from;
    FWSPoolItem *sourcePool = nullptr;
    FWSClientItem *source = nullptr;
    // Only devices are copied; pool sources are refused.
    if (from.internalId() == 0 || !findItem(from, &sourcePool, &source))
        return QModelIndex();
    FWSPoolItem *targetPool = pool(to);
    if (!targetPool)
        return QModelIndex();

    // An entry with the same MAC in the target pool takes the source's data instead of getting a
    // second entry.
    if (FWSClientItem *existing = targetPool->findFirstClient(source->info.mac)) {
        existing->cloneFrom(*source);
        itemChanged(existing, Persistent);
        return modelIndex(existing, 0);
    }
    // The copy goes in before the target device row, or at the end of the pool.
    const int at = to.internalId() != 0 && clientIndex(to) >= 0 ? to.row() : targetPool->clientCount();
    auto *copy = new FWSClientItem;
    copy->cloneFrom(*source);
    {
        LayoutChange change(this);
        targetPool->addClient(copy, at);
    }
    triggerDirty(targetPool);
    return modelIndex(copy, 0);
}

QModelIndex FWSStateModel::moveItem(const QModelIndex &from, const QModelIndex &to)
{
    if (from == to)
        return from;
    FWSPoolItem *sourcePool = pool(from);
    if (!sourcePool)
        return QModelIndex();

    if (from.internalId() != 0) {
        FWSClientItem *moved = client(from);
        if (!moved)
            return QModelIndex();
        FWSPoolItem *targetPool = pool(to);
        if (!targetPool)
            return QModelIndex();
        const int sourceAt = from.row();
        int at = to.internalId() != 0 && clientIndex(to) >= 0 ? to.row() : targetPool->clientCount();
        // Removing the source first shifts later rows up. Example: moving row 1 before row 4 of
        // the same pool inserts at 3.
        if (targetPool == sourcePool && at > sourceAt)
            --at;

        FWSClientItem *holder = moved;
        {
            LayoutChange change(this);
            sourcePool->removeClient(sourceAt);
            // The search runs after the removal, so the moved entry never finds itself. A match
            // merges the data, and replace moves the persistent indexes to that entry.
            if (FWSClientItem *existing = targetPool->findFirstClient(moved->info.mac)) {
                existing->cloneFrom(*moved);
                change.replace(moved, existing);
                holder = existing;
            } else {
                targetPool->addClient(moved, at);
            }
        }
        triggerDirty(sourcePool);
        if (holder != moved) {
            // The merged entry is deleted only after the layout change, whose destructor compares
            // pointers only.
            delete moved;
            itemChanged(holder, Persistent);
        } else {
            triggerDirty(targetPool);
        }
        return modelIndex(holder, 0);
    }

    // The target is the dropped-on pool's position, or the end.
    const int sourceAt = poolIndex(sourcePool);
    const int targetPoolAt = poolIndex(to);
    const int at = targetPoolAt >= 0 ? targetPoolAt : poolCount();
    // Moving the last pool to the end changes nothing.
    if (at == poolCount() && sourceAt == poolCount() - 1)
        return from;
    {
        LayoutChange change(this);
        // The insert position counts the list before the removal. Example: in [A, B, C, D], A
        // dropped on C gives [B, C, A, D].
        st->pools.removeAt(sourceAt);
        if (at >= st->pools.size())
            st->pools.append(sourcePool);
        else
            st->pools.insert(at, sourcePool);
    }
    // Only the moved pool is marked dirty, and not when it is "Other".
    triggerDirty(sourcePool);
    return modelIndex(sourcePool, 0);
}

// Moves the persistent indexes of all four columns from one row position to another.
void FWSStateModel::updatePersistentIndexes(int fromPool, int fromClient, int toPool, int toClient)
{
    for (int column = 0; column < 4; ++column)
        changePersistentIndex(modelIndex(fromPool, fromClient, column), modelIndex(toPool, toClient, column));
}
