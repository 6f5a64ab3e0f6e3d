// Arbitrary bytes through both channels into one trace, as a device would
// send them: chunks of chosen sizes, with the display toggles switched
// between chunks, typed text and replayed bytes mixed in. Channel 1 is a
// plain line, channel 2 is what the first byte chooses (plain, BiS master,
// slave or bus trace). Steps may hold rows back from the view's model and
// release them. After every step the trace must hold together: at most its
// number of top rows besides those due to go, totals that match its rows,
// each row where its parent says, one log line per row, and the view's
// model showing the trace's first rows, all but those held back.

#include "channel.h"
#include "connection-settings.h"
#include "connection.h"
#include "fuzz_app.h"
#include "mainwindow.h"
#include "mtd16-lut.h"
#include "sim-messages.h"
#include "style-settings.h"
#include "trace-model.h"
#include "trace-view-model.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void walk(const TraceModel &model, const QModelIndex &parent, qint64 *rows, qint64 *characters)
{
    const TraceItem *item = model.index2item(parent);
    check(model.rowCount(parent) == item->childCount());
    for (int i = 0; i < item->childCount(); ++i) {
        const TraceItem *child = item->child(i);
        check(child->parent() == item && child->row() == i);
        const QModelIndex index = model.index(i, 0, parent);
        check(model.index2item(index) == child && model.parent(index) == parent);
        *rows += 1;
        *characters += child->data.label.size() + child->data.text.size();
        walk(model, index, rows, characters);
    }
}

void checkTrace(const TraceModel &model, const TraceViewModel &view)
{
    check(model.rowCount() - model.dueRows() <= model.maximumRows());
    check(view.rowCount() == model.rowCount() - view.pendingRows());
    check(view.isHeld() || (model.dueRows() == 0 && view.pendingRows() == 0));
    qint64 rows = 0, characters = 0;
    walk(model, QModelIndex(), &rows, &characters);
    check(rows == model.totalRows() && characters == model.totalCharacters());
    for (int i = 0; i < view.rowCount(); ++i)
        check(view.mapToSource(view.index(i, 0)) == model.index(i, 0));
    for (int i = 0; i < model.rowCount(); ++i) {
        const QString line = model.index(i, TraceModel::TextColumn).data(Qt::UserRole).toString();
        check(line.endsWith(QLatin1Char('\n')) && line.count(QLatin1Char('\n')) == 1
              && !line.contains(QLatin1Char('\r')));
        for (int column = 0; column < TraceModel::ColumnCount; ++column)
            model.index(i, column).data();
    }
}

ConnectionSettings channelTwoSettings(uint8_t choice)
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::Disabled;
    const int bis = choice % 4;
    if (bis > 0) {
        s.mode = ConnectionSettings::Serial;
        s.serialPort = QStringLiteral("fuzz-no-such-port");
        s.bisEnabled = true;
        s.bisMode = bis; // master, slave or bus trace
        s.bisSourceAddress = choice >> 4;
        s.bisDestinationAddress = bis == ConnectionSettings::BisTrace ? -1 : 1;
    }
    return s;
}

const MainWindow::Toggle Steered[] = { MainWindow::Pause,       MainWindow::TraceRaw,
                                       MainWindow::TraceMessage, MainWindow::TraceLut,
                                       MainWindow::HideDup,     MainWindow::LinkChannels,
                                       MainWindow::HungarianNotation };

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::startOffscreen<QGuiApplication>(argc, argv);
    // A store of its own, so that the channels start from no stored settings.
    QCoreApplication::setOrganizationName(QStringLiteral("MorvaneFuzz"));
    QCoreApplication::setApplicationName(QStringLiteral("fuzz_trace"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 200000)
        return 0;
    static const std::unique_ptr<MTD16::Item> definitions(Sim::definitions());
    static const MTD16::TagDataLut lut(definitions.get());
    static const StyleSettings style;

    std::fill(std::begin(MainWindow::global), std::end(MainWindow::global), false);
    MainWindow::global[MainWindow::TraceRelTime] = data[0] & 0x80;

    TraceModel model;
    TraceViewModel view(&model);
    // The model tester looks at every change; a bus trace turns each input
    // byte into many row changes, so it watches the shorter inputs only. It
    // expects the rows after a removed one to show what they showed before,
    // which relative times do not when the first row goes.
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QAbstractItemModelTester> viewTester;
    if (size <= 512 && !MainWindow::global[MainWindow::TraceRelTime]) {
        tester.reset(new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        viewTester.reset(new QAbstractItemModelTester(&view, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    model.setLookupTable(&lut);
    model.setStyle(&style);
    // Low limits, so that the second trim rule comes into play.
    model.setTotalLimits(3000, 60000);

    Channel one(1, nullptr);
    Channel two(2, nullptr);
    one.connection()->setSettings(channelTwoSettings(0));
    two.connection()->setSettings(channelTwoSettings(data[0]));
    for (Channel *c : { &one, &two }) {
        c->setTraceModel(&model);
        c->setLookupTable(&lut);
        QObject::connect(c, &Channel::appended, [&model](const QModelIndex &index) {
            check(index.isValid() && index.model() == &model);
        });
    }
    one.setColors(3, 4, 5, 6, 7, 8);
    two.setColors(9, 10, 11, 12, 13, 14);
    one.setOtherChannel(&two);
    two.setOtherChannel(&one);

    // Steps of three header bytes: toggles and channel, operation, length.
    size_t at = 1;
    while (at + 3 <= size) {
        const uint8_t toggles = data[at];
        const uint8_t operation = data[at + 1];
        const size_t length = std::min<size_t>(size - at - 3, (data[at + 2] + 1u) * 4u);
        at += 3;
        for (int i = 0; i < 7; ++i)
            MainWindow::global[Steered[i]] = toggles & (1u << i);
        Channel &channel = toggles & 0x80 ? two : one;
        const QByteArray chunk(reinterpret_cast<const char *>(data + at), int(length));
        at += length;
        if (operation & 0x40)
            view.setHeld(!view.isHeld());
        if (operation & 0x80)
            view.release();
        switch (operation % 8) {
        case 6:
            channel.sendMessage(QString::fromUtf8(chunk));
            break;
        case 7:
            channel.replay(QDateTime::fromMSecsSinceEpoch(qint64(operation) * 997 * 1000), chunk);
            break;
        default:
            channel.connection()->fakeReceive(chunk);
            break;
        }
        checkTrace(model, view);
    }
    return 0;
}
