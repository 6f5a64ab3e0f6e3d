#ifndef FWS_FLASHER_H
#define FWS_FLASHER_H

#include <QMap>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTimer>

// Counts one row of the item model down in steps of 100 ms, then holds it
// for 2000 ms.
class Flasher : public QTimer
{
    Q_OBJECT

public:
    explicit Flasher(QObject *parent = nullptr);

    void start(const QModelIndex &index, int count);
    int count() const { return steps; }
    QPersistentModelIndex index() const { return row; }

signals:
    void flash(QPersistentModelIndex ix, int state);

private slots:
    void onTimeout();

private:
    QPersistentModelIndex row;
    int steps = -1;
};

// One flasher per flashing row, at most 16 at a time.
class FlasherMap : public QObject
{
    Q_OBJECT

public:
    enum { MaxFlashers = 16 };

    explicit FlasherMap(QObject *parent = nullptr);
    ~FlasherMap() override;

    // The new flasher, or null when the row flashes (or holds) already or
    // the map is full.
    Flasher *flash(const QModelIndex &index, int count);
    // The row's count: above 0 flashing, 0 holding, -1 no flasher.
    int flashingState(const QModelIndex &index) const;
    int size() const { return map.size(); }

private slots:
    void onFlasherDestroyed();

private:
    QMap<QPersistentModelIndex, Flasher *> map;
};

#endif
