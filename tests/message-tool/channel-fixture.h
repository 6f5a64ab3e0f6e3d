/*
 * Builds the connection settings for a TCP client, a TCP server or a serial port, and wires a
 * ChannelRig of two channels around one trace model and one lookup table. The rig's constructor
 * wipes stored settings and sets the toggles before any channel is used, then hands both channels
 * the model and the table. connectTo and connectOne need the simulated devices to listen first,
 * since the client settings use the port each device gets. rows, labels and countOf read the trace
 * back, and clear empties it with the recorded lines, leaving the channels and toggles as they
 * are.
 */
#ifndef VZ_CHANNEL_FIXTURE_H
#define VZ_CHANNEL_FIXTURE_H

// Two channels wired as the main window wires them: one trace, the name
// tables of the test definitions, each channel the other's partner, the
// colours 3..8 and 9..14, and the toggles of a first start. Records what
// each channel announces with appended.

#include "channel.h"
#include "connection-fixture.h"
#include "connection-settings.h"
#include "connection.h"
#include "mainwindow.h"
#include "mtd16-lut.h"
#include "sim-device.h"
#include "sim-messages.h"
#include "trace-model.h"

#include <QHostAddress>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

#include <memory>

inline ConnectionSettings clientOf(quint16 port)
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::TcpClient;
    s.clientAddress = QStringLiteral("127.0.0.1");
    s.clientPort = port;
    return s;
}

inline ConnectionSettings serverOn(quint16 port)
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::TcpServer;
    s.serverAddress = QStringLiteral("127.0.0.1");
    s.serverPort = port;
    return s;
}

// Only a bisMode above zero turns the mode on and stores it; source and destination are stored
// even when they are -1.
inline ConnectionSettings serialOn(const QString &port, int bisMode = -1, int source = -1, int destination = -1)
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::Serial;
    s.serialPort = port;
    s.serialSpeed = 115200;
    s.bisEnabled = bisMode > 0;
    if (bisMode > 0)
        s.bisMode = bisMode;
    s.bisSourceAddress = source;
    s.bisDestinationAddress = destination;
    s.bisTimeout = 1000;
    s.bisTries = 5;
    return s;
}

class ChannelRig
{
public:
    ChannelRig()
    {
        // Clearing stored settings makes each rig start as if the program had never run.
        QSettings().clear();
        firstStartToggles();
        // root is freed when the constructor ends, so the table must not depend on the tree after
        // it is built.
        std::unique_ptr<MTD16::Item> root(Sim::definitions());
        lut.reset(new MTD16::TagDataLut(root.get()));
        model.setLookupTable(lut.get());
        for (Channel *c : { &one, &two }) {
            c->setTraceModel(&model);
            c->setLookupTable(lut.get());
            // Records the label column of each announced row in appended, and that row's UserRole
            // data in logLines.
            QObject::connect(c, &Channel::appended, [this](const QModelIndex &index) {
                appended << index.sibling(index.row(), TraceModel::LabelColumn).data().toString();
                logLines << index.data(Qt::UserRole).toString();
            });
        }
        one.setColors(3, 4, 5, 6, 7, 8);
        two.setColors(9, 10, 11, 12, 13, 14);
        one.setOtherChannel(&two);
        two.setOtherChannel(&one);
    }

    // Auto scroll, decoding and Link on; all else off.
    static void firstStartToggles()
    {
        // Every toggle is cleared first so that only the three set below are on.
        std::fill(std::begin(MainWindow::global), std::end(MainWindow::global), false);
        MainWindow::global[MainWindow::AutoScroll] = true;
        MainWindow::global[MainWindow::TraceLut] = true;
        MainWindow::global[MainWindow::LinkChannels] = true;
    }
    static void set(MainWindow::Toggle toggle, bool on) { MainWindow::global[toggle] = on; }

    // The top rows as "label|text|colour" lines.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out << row(i);
        return out;
    }
    QString row(int i) const
    {
        // The row's data comes from the model item behind column 0, so label, text and colour are
        // all read from one item.
        const TraceData &d = model.index2item(model.index(i, 0))->data;
        return d.label + QLatin1Char('|') + d.text + QLatin1Char('|') + QString::number(d.colour);
    }
    QStringList labels() const
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out << model.index(i, TraceModel::LabelColumn).data().toString();
        return out;
    }
    // Channel 1 a TCP client of device, channel 2 of other, both connected.
    bool connectTo(SimDevice &device, SimDevice &other, int timeoutMs = 10000)
    {
        // Both devices must listen before their ports are read into the client settings.
        if (!device.listen() || !other.listen())
            return false;
        one.connection()->setSettings(clientOf(device.port()));
        two.connection()->setSettings(clientOf(other.port()));
        one.connect();
        two.connect();
        // Gives false if either device sees no peer in time, or if either connection does not
        // report connected within the timeout.
        if (!device.waitForPeer(timeoutMs) || !other.waitForPeer(timeoutMs))
            return false;
        return QTest::qWaitFor([this]() { return one.connection()->isConnected() && two.connection()->isConnected(); },
                               timeoutMs);
    }
    // Channel 1 alone a TCP client of device, connected.
    bool connectOne(SimDevice &device, int timeoutMs = 10000)
    {
        if (!device.listen())
            return false;
        one.connection()->setSettings(clientOf(device.port()));
        one.connect();
        return device.waitForPeer(timeoutMs) &&
               QTest::qWaitFor([this]() { return one.connection()->isConnected(); }, timeoutMs);
    }
    // Counts rows whose label matches exactly.
    int countOf(const QString &label) const { return labels().count(label); }
    void clear()
    {
        model.clear();
        appended.clear();
        logLines.clear();
    }

    // The model and the table are declared before the channels, so the channels that point to them
    // are destroyed first.
    TraceModel model;
    std::unique_ptr<MTD16::TagDataLut> lut;
    Channel one{ 1, nullptr };
    Channel two{ 2, nullptr };
    QStringList appended;
    QStringList logLines;
};

#endif
