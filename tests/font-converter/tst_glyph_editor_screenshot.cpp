// The glyph editor in its frame, shown as the main window shows it, drawn on
// the platform the test runs on. With VZ_SCREENSHOT set, the picture is saved
// as <VZ_SCREENSHOT>-editor.png, so that it can be looked at (for example
// under xvfb-run).
#include "edit_widget.h"
#include "glyph_widget.h"

#include "font-fixture.h"
#include "font.h"
#include "window_shot.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QtTest>

class TestGlyphEditorScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void editor();
};

void TestGlyphEditorScreenshot::editor()
{
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.editor.debug=false"));
    Font font;
    font.metrics.height = 12;
    font.metrics.baseline = 9;
    font.metrics.core = QRect(0, 1, 8, 10);
    Glyph *glyph = FontFixture::draw(font, QLatin1Char('g'), 7,
                                     { ".......", ".......", ".......", ".......",
                                       ".####..", "#...#..", "#...#..", "#...#..",
                                       ".####..", "....#..", "#...#..", ".###..." });
    glyph->lb = 0;
    glyph->rb = 2;

    EditWidget edit(&font);
    edit.glyphWidget()->setMetrics(font.metrics);
    edit.glyphWidget()->setGlyph(glyph);
    edit.glyphWidget()->setZoom(12);
    edit.glyphWidget()->setMode(SelectMode);
    edit.glyphWidget()->selectAll();
    edit.resize(520, 460);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::qWait(50);

    const QImage image = WindowShot::grab(&edit);
    QCOMPARE(image.size(), edit.size());
    const QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!path.isEmpty())
        QVERIFY(image.save(path + "-editor.png"));
    // Twenty ink squares of 12 x 12 pixels (the frame covers the edge of a
    // few), the bearing fills and the selection frame are on show.
    QVERIFY(WindowShot::count(image, qRgb(0, 0, 0)) >= 20 * 12 * 10);
    QVERIFY(WindowShot::count(image, qRgb(230, 230, 255)) > 0);
    QVERIFY(WindowShot::count(image, qRgb(200, 255, 200)) > 0);
    QVERIFY(WindowShot::count(image, qRgb(0, 128, 128)) > 0);
    QCOMPARE(edit.findChild<QLabel *>(QStringLiteral("m_lbl_glyph"))->text(),
             QStringLiteral("character 103   U+0067   g"));
}

QTEST_MAIN(TestGlyphEditorScreenshot)
#include "tst_glyph_editor_screenshot.moc"
