#ifndef FWS_STATE_MODEL_H
#define FWS_STATE_MODEL_H

#include "fws_state.h"

#include <QAbstractItemModel>
#include <QPersistentModelIndex>

class FlasherMap;
class FWSPoolReader;
class FWSServer;
class QMimeData;

// The item model of the firmware server's pools (top-level rows) and their
// devices (child rows). It owns the state; every change of the tree goes
// through it, and every persistent change marks the pool dirty, which makes
// its project write the pool state file at once.
//
// A pool row's index has internal id 0; a device row's index has the pool's
// position + 1.
class FWSStateModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum ChangeMode { DisplayOnly = 0, Persistent = 1 };

    static const char MimeType[];

    explicit FWSStateModel(FWSServer *server);
    ~FWSStateModel() override;

    FWSServer *server() const { return srv; }
    FWSState *state() const { return st; }
    FlasherMap *flasherMap() const { return flashers; }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Accessors
    int poolCount() const;
    FWSPoolItem *pool(int index) const;
    int poolIndex(const QModelIndex &index) const;
    FWSPoolItem *pool(const QModelIndex &index) const;
    int clientIndex(const QModelIndex &index) const;
    FWSClientItem *client(int pool, int client) const;
    FWSClientItem *client(const QModelIndex &index) const;
    QModelIndex modelIndex(int pool, int client, int column = 0) const;
    QModelIndex modelIndex(FWSPoolItem *pool, int column = 0) const;
    QModelIndex modelIndex(FWSClientItem *client, int column = 0) const;
    int poolIndex(const FWSPoolItem *pool) const;
    int clientIndex(const FWSClientItem *client) const;
    bool findItem(const QModelIndex &index, FWSPoolItem **pool, FWSClientItem **client) const;
    FWSPoolItem *poolItem(const QModelIndex &index) const;
    FWSClientItem *clientItem(const QModelIndex &index) const;

    // Change notifications
    void itemChanged(FWSPoolItem *pool, ChangeMode mode);
    void itemChanged(FWSClientItem *client, ChangeMode mode);
    void triggerDirty(FWSPoolItem *pool);
    void itemBlink(FWSClientItem *client);

    // Tree and file operations
    FWSPoolItem *loadPool(FWSProjectLink *project);
    bool savePool(FWSPoolItem *pool);
    void setConfig(const FWSConfig &config);
    QModelIndex addClient(FWSPoolItem *pool, FWSClientItem *client);
    bool takeItem(FWSPoolItem *pool);
    bool removeItem(FWSPoolItem *pool);
    bool takeItem(FWSClientItem *client);
    bool removeItem(FWSClientItem *client);
    bool setPoolConfig(FWSPoolItem *pool, const QList<Mac> &macs);
    void setClientProperties(FWSClientItem *client, const FWSClientProperties &properties);
    void dropOtherAssignments(FWSClientItem *client, IPv4 address, Mac mac);
    QModelIndex copyItem(const QModelIndex &from, const QModelIndex &to);
    QModelIndex moveItem(const QModelIndex &from, const QModelIndex &to);
    void updatePersistentIndexes(int fromPool, int fromClient, int toPool, int toClient);

    // Two devices with different MACs use this address.
    bool checkIPCollision(IPv4 address) const;

    // "pool 1 [1,0,0]", "client 2.3 [3,0,2]" or "(NULL) [-1,-1,0]".
    static QString dumpIndex(const QModelIndex &index);

    // The time the model takes as now (a test may set it; invalid: the clock).
    void setNow(const QDateTime &now) { fixedNow = now; }
    QDateTime now() const;

signals:
    void dataDropped(QModelIndex index);

public slots:
    void itemExpanded(const QModelIndex &index);
    void itemCollapsed(const QModelIndex &index);
    void onFlash(const QPersistentModelIndex &ix, int state);

private:
    friend class LayoutChange;

    QVariant poolData(const FWSPoolItem *pool, int column, int role) const;
    QVariant clientData(const FWSClientItem *client, int column, int role) const;
    void setExpanded(const QModelIndex &index, bool on);
    // Warns of every file the reader could not read; with keepCopies, each
    // is kept under a name that no save replaces.
    void reportLoadFailures(const FWSPoolReader &reader, bool keepCopies);
    QString keepCopyOf(const QString &path, QString *why);

    FWSServer *srv;
    FlasherMap *flashers;
    FWSState *st;
    QDateTime fixedNow;
};

// Dotted text of an address, or the translation of "None" for 0.0.0.0.
QString ip2txt(IPv4 address);

#endif
