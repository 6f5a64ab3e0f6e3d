/*
 * Times the flashing of a row. A Flasher ticks every 100 ms and emits flash with the steps left.
 * After the last step it waits two seconds, then stops and deletes itself. FlasherMap starts at
 * most one flasher per model index, keeps them by persistent index and drops each entry when its
 * flasher is destroyed.
 */
#include "flasher.h"

#include <QDebug>

Flasher::Flasher(QObject *parent)
    : QTimer(parent)
{
    setInterval(100);
    connect(this, &QTimer::timeout, this, &Flasher::onTimeout);
}

void Flasher::start(const QModelIndex &index, int count)
{
    row = index;
    steps = count;
    QTimer::start();
}

void Flasher::onTimeout()
{
    // It also ends at once when the index is no longer valid or the count given was 0 or less.
    if (row.isValid() && steps > 0) {
        --steps;
        emit flash(row, steps);
        if (steps == 0) {
            // One more tick comes two seconds later; steps is then 0, so it reaches the end below.
            setSingleShot(true);
            QTimer::start(2000);
        }
        return;
    }
    stop();
    // -1 marks a finished flasher until deleteLater runs.
    steps = -1;
    deleteLater();
}

FlasherMap::FlasherMap(QObject *parent)
    : QObject(parent)
{
}

FlasherMap::~FlasherMap()
{
    // The flashers die with the map; they must not call back into it.
    for (Flasher *f : qAsConst(map))
        disconnect(f, &QObject::destroyed, this, &FlasherMap::onFlasherDestroyed);
    map.clear();
}

Flasher *FlasherMap::flash(const QModelIndex &index, int count)
{
    const QPersistentModelIndex key(index);
    // A row that is already flashing, or a full map, gets null and no new flasher.
    if (map.contains(key) || map.size() >= MaxFlashers)
        return nullptr;
    auto *f = new Flasher(this);
    // The entry is removed from destroyed, so the map is cleaned up also when a flasher deletes
    // itself.
    connect(f, &QObject::destroyed, this, &FlasherMap::onFlasherDestroyed);
    map.insert(key, f);
    f->start(index, count);
    return f;
}

int FlasherMap::flashingState(const QModelIndex &index) const
{
    const Flasher *f = map.value(QPersistentModelIndex(index));
    return f ? f->count() : -1;
}

void FlasherMap::onFlasherDestroyed()
{
    // The sender is no longer a Flasher here; find its entry by address.
    const QObject *gone = sender();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value() == gone) {
            map.erase(it);
            return;
        }
    }
    qDebug("DEAD FLASHER");
}
