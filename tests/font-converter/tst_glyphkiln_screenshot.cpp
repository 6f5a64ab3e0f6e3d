// glyphkiln's window with an imported font, a glyph in the editor at zoom 8
// and the three docks, drawn on the platform the test runs on. With
// VZ_SCREENSHOT set, the picture is saved as <VZ_SCREENSHOT>-glyphkiln.png,
// so that it can be looked at (for example under xvfb-run).
#include "mainwindow.h"

#include "font-scanner.h"
#include "glyph_widget.h"
#include "glyphkiln-start.h"
#include "requirement.h"
#include "window_shot.h"
#include "xr-system.h"

#include <QDockWidget>
#include <QFontDatabase>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>
#include <QtTest>

class TestGlyphkilnScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void window();
};

void TestGlyphkilnScreenshot::window()
{
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.*.debug=false"));
    static int argc = 1;
    static char name[] = "tst_glyphkiln_screenshot";
    static char *argv[] = { name, nullptr };
    Glyphkiln::setIdentity();
    XrSystem::init(argc, argv);
    VZ_REQUIRE_PROGRAM(QFontDatabase().families().contains(QStringLiteral("DejaVu Sans")),
                       "The font DejaVu Sans (fonts-dejavu-core)");
    QSettings().setValue(QStringLiteral("Font"), QFont(QStringLiteral("DejaVu Sans"), 16));
    g_settings->setValue(QStringLiteral("MainWindow/Zoom"), 8);
    g_settings->setValue(QStringLiteral("MainWindow/Glyph"), QChar(QLatin1Char('g')));

    GlyphkilnMainWindow window;
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy scanned(window.findChild<FontScanner *>(), &FontScanner::scanDone);
    window.findChild<QPushButton *>(QStringLiteral("m_pb_import"))->click();
    QVERIFY(scanned.wait(30000));
    QTest::qWait(100);

    auto *editor = window.findChild<GlyphWidget *>();
    QCOMPARE(editor->zoom(), 8);
    QVERIFY(editor->glyph());
    QCOMPARE(editor->glyph()->codepoint, QChar(QLatin1Char('g')));
    QVERIFY(window.findChild<QTreeView *>(QStringLiteral("m_tv_font"))->model()->rowCount() > 100);
    for (const char *dock : { "FontDock", "StatsDock", "ImportDock" })
        QVERIFY(window.findChild<QDockWidget *>(QLatin1String(dock))->isVisible());

    const QImage image = WindowShot::grab(&window);
    QCOMPARE(image.size(), window.size());
    const QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!path.isEmpty())
        QVERIFY(image.save(path + "-glyphkiln.png"));
    // The ink squares of the editor (8 x 8 pixels each) are on show.
    QVERIFY(WindowShot::count(image, qRgb(0, 0, 0)) >= 10 * 8 * 8);
}

QTEST_MAIN(TestGlyphkilnScreenshot)
#include "tst_glyphkiln_screenshot.moc"
