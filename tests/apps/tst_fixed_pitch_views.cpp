// The views that must line text up in columns get a fixed-pitch face as
// they draw it, at their size and weight, also where the desktop's
// monospace face is not fixed-pitch in every weight (scripts/setup installs
// such a face): the dumps of the device registry dialog, the terminal views
// of kzmgr's logs at every size step, the definition editor's code columns
// and kzmsgui's trace.
#include "dump-view.h"
#include "fixedfont.h"
#include "mtd16-editor-model.h"
#include "style-settings.h"
#include "terminal_widget.h"

#include <QAction>
#include <QFontInfo>
#include <QtTest>

namespace {

QByteArray describe(const QFont &font)
{
    const QFontInfo info(font);
    return (info.family() + QStringLiteral(" ") + info.styleName() + QStringLiteral(" %1px").arg(info.pixelSize()))
        .toUtf8();
}

} // namespace

class TestFixedPitchViews : public QObject
{
    Q_OBJECT

private slots:
    void dumpView();
    void terminalSizes();
    void definitionsAndTrace();
};

// With VZ_SCREENSHOT set to a file name, a dump is saved there as a picture.
void TestFixedPitchViews::dumpView()
{
    DumpView view(nullptr, QStringLiteral("0000: 00 11 22 33 44 55 66 77  88 99 aa bb cc dd ee ff  ........ ........\n"
                                          "0010: 4d 57 69 69 2e 2e 57 57  20 20 20 20 4d 4d 4d 4d  MWii..WW     MMMM\n"
                                          "0020: ff ff                                             ..\n"));
    QVERIFY2(Tools::isFixedPitch(view.font()), describe(view.font()));
    QCOMPARE(view.font().pixelSize(), 13);
    const QString shot = qEnvironmentVariable("VZ_SCREENSHOT");
    if (shot.isEmpty())
        return;
    view.resize(640, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.grab().save(shot));
}

// From the smallest to the largest step of the font menu.
void TestFixedPitchViews::terminalSizes()
{
    TerminalWidget view;
    QAction *smaller = view.action(QStringLiteral("Smaller font"));
    QAction *larger = view.action(QStringLiteral("Larger font"));
    QVERIFY(smaller && larger);
    QVERIFY2(Tools::isFixedPitch(view.terminalFont()), describe(view.terminalFont()));
    for (int i = 0; i < 10; ++i)
        smaller->trigger();
    QList<int> sizes;
    for (int i = 0; i < 10; ++i) {
        const QFont font = view.terminalFont();
        QVERIFY2(Tools::isFixedPitch(font), describe(font));
        if (sizes.isEmpty() || sizes.last() != QFontInfo(font).pixelSize())
            sizes << QFontInfo(font).pixelSize();
        larger->trigger();
    }
    QVERIFY2(sizes.size() > 4, qPrintable(QString::number(sizes.size())));
}

void TestFixedPitchViews::definitionsAndTrace()
{
    MTD16::EditorModel model;
    QVERIFY2(Tools::isFixedPitch(model.fixedFont()), describe(model.fixedFont()));
    StyleSettings style;
    QVERIFY2(Tools::isFixedPitch(style.codeFont), describe(style.codeFont));
}

QTEST_MAIN(TestFixedPitchViews)
#include "tst_fixed_pitch_views.moc"
