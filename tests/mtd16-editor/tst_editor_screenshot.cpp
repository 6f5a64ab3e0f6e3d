// The editor window on the example definitions, tree open, with the viewer
// of the generated C header beside it, as a user sees them. With
// VZ_SCREENSHOT set to a file name the picture is saved there, so that it
// can be looked at (for example under xvfb-run).
#include "window-test.h"

#include <QDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QtTest>

using namespace MTD16;
using namespace WindowTest;

class TestEditorScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void windowWithHeaderViewer();
};

void TestEditorScreenshot::windowWithHeaderViewer()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("editorshot"));
    EditorWindow w;
    w.initialize(QStringLiteral(VZ_SOURCE_DIR "/examples/demo/demo.mtdef"), QString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    view(w)->expandAll();
    select(w, at(w, "2/0/1", 0));
    QVERIFY(trigger(w, "View", "View generated header"));
    QDialog *viewer = w.findChild<QDialog *>();
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QVERIFY(viewer->findChild<QPlainTextEdit *>()->toPlainText().contains(QLatin1String("Temperature")));
    QTest::qWait(100);

    const QPixmap window = w.grab();
    const QPixmap header = viewer->grab();
    QImage shot(window.width() + header.width() + 16, qMax(window.height(), header.height()) + 16,
                QImage::Format_RGB32);
    shot.fill(QColor(64, 64, 72));
    QPainter painter(&shot);
    painter.drawPixmap(8, 8, window);
    painter.drawPixmap(window.width() + 8, 8, header);
    painter.end();

    const QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!path.isEmpty())
        QVERIFY(shot.save(path));
    QVERIFY(!window.isNull() && !header.isNull());
    QCOMPARE(w.windowTitle(), QStringLiteral("demo.mtdef [MTD16 tag editor]"));
}

QTEST_MAIN(TestEditorScreenshot)
#include "tst_editor_screenshot.moc"
