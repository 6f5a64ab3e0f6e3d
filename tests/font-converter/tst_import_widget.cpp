// The import of installed fonts: what the rendered glyphs look like relative
// to each other and to the source font, the panel's settings, and its map
// files through the file dialogs.
#include "import_widget.h"

#include "charmap.h"
#include "dialog_answers.h"
#include "font-scanner.h"
#include "font.h"
#include "glyphkiln-start.h"
#include "requirement.h"
#include "test_files.h"
#include "xr-system.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using TestModal::BoxAnswer;
using TestModal::FileAnswer;

namespace {

const QString Family = QStringLiteral("DejaVu Sans");
const QString MathFamily = QStringLiteral("DejaVu Math TeX Gyre");

QMap<QChar, QChar> identity(const QString &chars)
{
    QMap<QChar, QChar> map;
    for (QChar ch : chars)
        map.insert(ch, ch);
    return map;
}

template <class T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The inked pixels of a glyph in glyph coordinates.
QSet<QPair<int, int>> inkOf(const Glyph &glyph)
{
    QSet<QPair<int, int>> ink;
    for (int y = glyph.oy; y < glyph.oy + glyph.image.height(); ++y)
        for (int x = glyph.ox; x < glyph.ox + glyph.image.width(); ++x)
            if (glyph.pixel(x, y))
                ink.insert({ x, y });
    return ink;
}

} // namespace

class TestImportWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void scanImageThreshold();
    void scanImageRows_data();
    void scanImageRows();
    void description_data();
    void description();
    void bearings();
    void topAndBaseline();
    void spaceGlyph();
    void saveAndReopen_data();
    void saveAndReopen();
    void mergeAndImport();
    void emptyMap();
    void chooseFont();
    void mapFiles();
    void addAndRemove();

private:
    QTemporaryDir m_tmp{ TestFiles::tempBase("import") };
};

void TestImportWidget::initTestCase()
{
    static int argc = 1;
    static char name[] = "tst_import_widget";
    static char *argv[] = { name, nullptr };
    Glyphkiln::setIdentity();
    XrSystem::init(argc, argv);
    VZ_REQUIRE_PROGRAM(QFontDatabase().families().contains(Family), "The font DejaVu Sans (fonts-dejavu-core)");
}

// Every test starts from no settings but the font.
void TestImportWidget::init()
{
    g_settings->clear();
    g_settings->setValue(QStringLiteral("Font"), QFont(Family, 12));
}

void TestImportWidget::scanImageThreshold()
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(1, 2, qRgb(127, 127, 127));        // grey 127: ink
    image.setPixel(4, 1, qRgba(0, 0, 0, 0));          // alpha does not count
    image.setPixel(5, 3, qRgb(128, 128, 128));        // grey 128: none
    image.setPixel(3, 0, qRgb(0, 255, 255));          // 16 G + 5 B alone is too light
    Bounds bounds;
    bounds.merge(-5, -5);
    scanImage(image, bounds);
    QCOMPARE(bounds.left, 1);
    QCOMPARE(bounds.right, 4);
    QCOMPARE(bounds.top, 1);
    QCOMPARE(bounds.bottom, 2);

    image.fill(Qt::white);
    scanImage(image, bounds);
    QVERIFY(bounds.isEmpty());
}

// A wide canvas is searched in runs of white: ink at the edges of a run, at
// the image's edges and behind pixels that are light but not white is found
// all the same.
void TestImportWidget::scanImageRows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<QPoint>>("ink");
    QTest::addColumn<QVector<QPoint>>("light");
    QTest::addColumn<QRect>("bounds");

    QTest::newRow("both edges") << 37 << QVector<QPoint>{ { 0, 1 }, { 36, 1 } } << QVector<QPoint>{}
                                << QRect(QPoint(0, 1), QPoint(36, 1));
    QTest::newRow("one pixel") << 37 << QVector<QPoint>{ { 17, 2 } } << QVector<QPoint>{}
                               << QRect(QPoint(17, 2), QPoint(17, 2));
    QTest::newRow("run borders") << 40 << QVector<QPoint>{ { 7, 0 }, { 8, 1 }, { 31, 2 }, { 32, 0 } }
                                 << QVector<QPoint>{} << QRect(QPoint(7, 0), QPoint(32, 2));
    QTest::newRow("behind light grey") << 37 << QVector<QPoint>{ { 12, 1 }, { 24, 1 } }
                                       << QVector<QPoint>{ { 3, 1 }, { 11, 1 }, { 25, 1 }, { 35, 1 } }
                                       << QRect(QPoint(12, 1), QPoint(24, 1));
    QTest::newRow("light grey only") << 37 << QVector<QPoint>{}
                                     << QVector<QPoint>{ { 0, 0 }, { 9, 1 }, { 36, 2 } } << QRect();
    QTest::newRow("narrower than a run") << 5 << QVector<QPoint>{ { 4, 0 }, { 1, 2 } } << QVector<QPoint>{ { 0, 0 } }
                                         << QRect(QPoint(1, 0), QPoint(4, 2));
}

void TestImportWidget::scanImageRows()
{
    QFETCH(int, width);
    QFETCH(QVector<QPoint>, ink);
    QFETCH(QVector<QPoint>, light);
    QFETCH(QRect, bounds);
    QImage image(width, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const QPoint &p : light)
        image.setPixel(p, qRgb(200, 200, 200));
    for (const QPoint &p : ink)
        image.setPixel(p, qRgb(90, 90, 90));
    Bounds found;
    scanImage(image, found);
    if (bounds.isNull()) {
        QVERIFY(found.isEmpty());
        return;
    }
    QCOMPARE(QRect(QPoint(found.left, found.top), QPoint(found.right, found.bottom)), bounds);
}

void TestImportWidget::description_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << false << false << "DejaVu Sans 12";
    QTest::newRow("bold") << true << false << "DejaVu Sans 12 Bold";
    QTest::newRow("italic") << false << true << "DejaVu Sans 12 Italic";
    QTest::newRow("both") << true << true << "DejaVu Sans 12 Bold Italic";
}

void TestImportWidget::description()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, text);
    QFont font(Family, 12);
    font.setBold(bold);
    font.setItalic(italic);
    g_settings->setValue(QStringLiteral("Font"), font);
    ImportWidget panel;
    QCOMPARE(panel.fontDescription(), text);
    QCOMPARE(child<QLabel>(&panel, "m_txt_font")->text(), text);
}

// Extra bearings widen every glyph by L + R and move its ink L to the
// right; the spin boxes write both keys.
void TestImportWidget::bearings()
{
    ImportWidget panel;
    auto *left = child<QSpinBox>(&panel, "m_sb_left_bearing");
    auto *right = child<QSpinBox>(&panel, "m_sb_right_bearing");
    QCOMPARE(left->minimum(), -128);
    QCOMPARE(left->maximum(), 127);
    QCOMPARE(right->minimum(), -128);
    QCOMPARE(right->maximum(), 127);
    // Reading the keys at construction writes nothing back.
    QVERIFY(!g_settings->contains(QStringLiteral("ExtraLeftBearing")));

    const QString chars = QStringLiteral("AHgij|W");
    panel.characterMap()->map = identity(chars);
    panel.refreshMap();
    Font plain;
    panel.import(&plain);

    left->setValue(2);
    right->setValue(1);
    QCOMPARE(g_settings->value(QStringLiteral("ExtraLeftBearing")).toInt(), 2);
    QCOMPARE(g_settings->value(QStringLiteral("ExtraRightBearing")).toInt(), 1);
    Font wide;
    panel.import(&wide);

    const QFontMetrics metrics(QFont(Family, 12));
    for (QChar ch : chars) {
        const Glyph *a = plain.at(ch);
        const Glyph *b = wide.at(ch);
        QVERIFY(a && b);
        QCOMPARE(a->width, metrics.horizontalAdvance(ch));
        QCOMPARE(b->width, a->width + 3);
        QCOMPARE(b->ox, a->ox + 2);
        QCOMPARE(b->oy, a->oy);
        QCOMPARE(b->image, a->image);
        QVERIFY(!a->image.isNull());
        QCOMPARE(a->image.format(), QImage::Format_Mono);
    }

    // A new panel starts with the stored bearings.
    ImportWidget again;
    QCOMPARE(child<QSpinBox>(&again, "m_sb_left_bearing")->value(), 2);
    QCOMPARE(child<QSpinBox>(&again, "m_sb_right_bearing")->value(), 1);
}

// The highest ink of the map sits at row 0, and the baseline is counted
// from the same row: the flat bottom of "H" ends right above it.
void TestImportWidget::topAndBaseline()
{
    ImportWidget panel;
    panel.characterMap()->map = identity(QStringLiteral("Hx_\u00c5"));
    panel.refreshMap();
    Font font;
    QSignalSpy changed(&font, &Font::mapChanged);
    panel.import(&font);
    QVERIFY(changed.size() >= 1);

    const QFontMetrics metrics(QFont(Family, 12));
    QCOMPARE(font.metrics.height, metrics.height());
    QCOMPARE(font.name, panel.fontDescription());
    int top = INT_MAX;
    for (QChar ch : font.characterList())
        top = qMin(top, font.at(ch)->oy);
    QCOMPARE(top, 0);
    // The ring of A-ring reaches highest.
    QCOMPARE(font.at(QChar(0xC5))->oy, 0);
    const Glyph *h = font.at(QLatin1Char('H'));
    QVERIFY(h->oy > 0);
    QCOMPARE(h->oy + h->image.height(), font.metrics.baseline);
    const Glyph *x = font.at(QLatin1Char('x'));
    QCOMPARE(x->oy + x->image.height(), font.metrics.baseline);
    // The underscore lies below the baseline.
    QVERIFY(font.at(QLatin1Char('_'))->oy >= font.metrics.baseline);
    // H and x share their baseline, x is lower.
    QVERIFY(x->oy > h->oy);
    QCOMPARE(child<QProgressBar>(&panel, "m_prb_import")->value(), -1);
}

// A character without ink: no bitmap, the advance plus both extra bearings
// as width, but at least 1. A map of such characters alone still gives a
// baseline within the font.
void TestImportWidget::spaceGlyph()
{
    ImportWidget panel;
    panel.characterMap()->map = identity(QStringLiteral(" "));
    panel.refreshMap();
    const int advance = QFontMetrics(QFont(Family, 12)).horizontalAdvance(QLatin1Char(' '));

    child<QSpinBox>(&panel, "m_sb_left_bearing")->setValue(2);
    child<QSpinBox>(&panel, "m_sb_right_bearing")->setValue(1);
    Font font;
    panel.import(&font);
    const Glyph *space = font.at(QLatin1Char(' '));
    QVERIFY(space);
    QVERIFY(space->image.isNull());
    QCOMPARE(space->width, advance + 3);
    QVERIFY(font.metrics.baseline >= 0);
    QVERIFY(font.metrics.baseline < font.metrics.height);

    child<QSpinBox>(&panel, "m_sb_left_bearing")->setValue(-128);
    panel.import(&font);
    QCOMPARE(font.at(QLatin1Char(' '))->width, 1);
}

// An imported font is saved and opened again unchanged, whatever the map:
// the font's rows hold its baseline and its ink. The line height stays where
// it already does so.
void TestImportWidget::saveAndReopen_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("chars");
    QTest::addColumn<bool>("lineHeight");

    QString latin;
    for (QChar ch : CharacterMap().map)
        latin += ch;
    QTest::newRow("default map") << Family << latin << true;
    // Pieces of tall brackets and integrals reach far above the line.
    QTest::newRow("ink far above the line") << MathFamily << QStringLiteral("\u2320\u23A1Hg_") << false;
    QTest::newRow("ink below the baseline only") << Family << QStringLiteral("_") << true;
    QTest::newRow("no ink") << Family << QStringLiteral(" ") << true;
}

void TestImportWidget::saveAndReopen()
{
    QFETCH(QString, family);
    QFETCH(QString, chars);
    QFETCH(bool, lineHeight);
    VZ_REQUIRE_PROGRAM(QFontDatabase().families().contains(family), "The DejaVu fonts (fonts-dejavu-extra)");
    g_settings->setValue(QStringLiteral("Font"), QFont(family, 12));
    ImportWidget panel;
    panel.characterMap()->map = identity(chars);
    panel.refreshMap();
    Font font;
    panel.import(&font);
    FontScanner scanner(&font);
    scanner.scanFont();
    scanner.waitScan();

    const int H = QFontMetrics(QFont(family, 12)).height();
    QVERIFY(font.metrics.baseline >= 0);
    QVERIFY(font.metrics.baseline < font.metrics.height);
    if (lineHeight)
        QCOMPARE(font.metrics.height, H);
    else
        QVERIFY(font.metrics.height > H);
    // Every imported pixel lies within the font's rows.
    QVERIFY2(font.metrics.invalid.isEmpty(), qPrintable(font.metrics.invalid));

    const QString path = m_tmp.filePath(QStringLiteral("imported.lfn"));
    QVERIFY2(font.saveFont(path, "lfn"), qPrintable(font.errorString));
    Font reopened;
    QCOMPARE(reopened.loadFont(path), QByteArray("lfn"));
    QCOMPARE(reopened.name, font.name);
    QCOMPARE(reopened.metrics.height, font.metrics.height);
    QCOMPARE(reopened.metrics.baseline, font.metrics.baseline);
    QCOMPARE(reopened.characterList(), font.characterList());
    for (QChar ch : font.characterList()) {
        QCOMPARE(reopened.at(ch)->width, font.at(ch)->width);
        QVERIFY2(inkOf(*reopened.at(ch)) == inkOf(*font.at(ch)), qPrintable(QString(ch)));
    }
}

// Merge keeps glyphs the map does not name and, for a source without ink,
// the old picture; import starts from an empty font.
void TestImportWidget::mergeAndImport()
{
    Font font;
    Glyph *kept = font.add(QChar(0xE000));
    kept->width = 7;
    kept->setPixel(1, 1, true);
    Glyph *old = font.add(QLatin1Char('A'));
    old->width = 3;
    old->setPixel(0, 0, true);
    Glyph *blank = font.add(QLatin1Char(' '));
    blank->width = 2;
    blank->setPixel(1, 0, true);
    const QImage blankImage = blank->image;

    ImportWidget panel;
    panel.characterMap()->map = identity(QStringLiteral("A "));
    panel.refreshMap();
    panel.merge(&font);

    QCOMPARE(font.characterList().size(), 3);
    QCOMPARE(font.at(QChar(0xE000))->width, 7);
    QVERIFY(font.at(QChar(0xE000))->pixel(1, 1));
    const QFontMetrics metrics(QFont(Family, 12));
    const Glyph *a = font.at(QLatin1Char('A'));
    QCOMPARE(a->width, metrics.horizontalAdvance(QLatin1Char('A')));
    QVERIFY(a->image.width() > 1);
    const Glyph *space = font.at(QLatin1Char(' '));
    QCOMPARE(space->image, blankImage);
    QCOMPARE(space->width, metrics.horizontalAdvance(QLatin1Char(' ')));

    panel.import(&font);
    QCOMPARE(font.characterList(), QList<QChar>({ QLatin1Char(' '), QLatin1Char('A') }));
    QVERIFY(font.at(QLatin1Char(' '))->image.isNull());
}

void TestImportWidget::emptyMap()
{
    ImportWidget panel;
    panel.characterMap()->map.clear();
    panel.refreshMap();
    Font font;
    font.add(QLatin1Char('A'))->width = 4;
    {
        BoxAnswer box;
        panel.merge(&font);
        QVERIFY(box.answered());
        QCOMPARE(box.text, QStringLiteral("Import map is empty"));
    }
    QCOMPARE(font.characterList().size(), 1);
    {
        BoxAnswer box;
        panel.import(&font);
        QVERIFY(box.answered());
    }
    QVERIFY(font.characterList().isEmpty());
}

void TestImportWidget::chooseFont()
{
    ImportWidget panel;
    QFont chosen(Family, 20);
    chosen.setBold(true);
    {
        const auto dialog = TestModal::chooseFont(chosen);
        child<QToolButton>(&panel, "m_tb_font")->click();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(panel.fontDescription(), QStringLiteral("DejaVu Sans 20 Bold"));
    QCOMPARE(g_settings->value(QStringLiteral("Font")).value<QFont>().pointSize(), 20);

    // Closed without accepting: nothing changes.
    {
        const auto dialog = TestModal::answer<QFontDialog>([&](QFontDialog *d) {
            d->setCurrentFont(QFont(Family, 9));
            d->reject();
        });
        child<QToolButton>(&panel, "m_tb_font")->click();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(panel.fontDescription(), QStringLiteral("DejaVu Sans 20 Bold"));
    QCOMPARE(g_settings->value(QStringLiteral("Font")).value<QFont>().pointSize(), 20);
}

void TestImportWidget::mapFiles()
{
    const QString good = m_tmp.filePath(QStringLiteral("good.chMap"));
    const QString bad = m_tmp.filePath(QStringLiteral("bad.map"));
    TestFiles::writeAll(good, "65 = 0x42\n66 = 0x61-0x62\n");
    TestFiles::writeAll(bad, "65=0x42\nnot a mapping\n");
    ImportWidget panel;
    auto *open = child<QToolButton>(&panel, "m_tb_open");
    auto *save = child<QToolButton>(&panel, "m_tb_save");
    auto *view = child<QTreeView>(&panel, "m_tv_map");

    {
        FileAnswer dialog(good);
        open->click();
        QVERIFY(dialog.answered());
        QCOMPARE(dialog.title, QStringLiteral("Open character map"));
        QCOMPARE(dialog.filters, QStringList({ QStringLiteral("Character maps (*.map *.bin *.chMap)"),
                                               QStringLiteral("All files (*)") }));
    }
    QCOMPARE(panel.characterMap()->map.size(), 3);
    QCOMPARE(view->model()->rowCount(), 3);
    QCOMPARE(g_settings->value(QStringLiteral("MapPath")).toString(), good);

    // A bad file: the default map and the message; MapPath stays.
    {
        BoxAnswer box;
        FileAnswer dialog(bad);
        open->click();
        QVERIFY(dialog.answered());
        QCOMPARE(dialog.directory, m_tmp.path());
        QVERIFY(box.answered());
        QCOMPARE(box.text, QStringLiteral("Cannot load %1.").arg(bad));
    }
    QCOMPARE(panel.characterMap()->map, CharacterMap().map);
    QCOMPARE(view->model()->rowCount(), CharacterMap().map.size());
    QCOMPARE(g_settings->value(QStringLiteral("MapPath")).toString(), good);

    // Cancelled: nothing changes.
    {
        FileAnswer dialog{ QString() };
        open->click();
        QVERIFY(dialog.answered());
    }
    QCOMPARE(panel.characterMap()->map, CharacterMap().map);

    // Saved under the name as chosen, without an added extension.
    const QString saved = m_tmp.filePath(QStringLiteral("copy"));
    {
        FileAnswer dialog(saved);
        save->click();
        QVERIFY(dialog.answered());
        QCOMPARE(dialog.title, QStringLiteral("Save character map"));
        QCOMPARE(dialog.filters, QStringList({ QStringLiteral("Character maps (*.chMap)") }));
    }
    QCOMPARE(TestFiles::readAll(saved), CharacterMap().toText());
    QCOMPARE(g_settings->value(QStringLiteral("MapPath")).toString(), saved);

    // A folder that does not exist: the message, MapPath stays.
    const QString nowhere = m_tmp.filePath(QStringLiteral("missing/x.chMap"));
    {
        BoxAnswer box;
        FileAnswer dialog(nowhere);
        save->click();
        QVERIFY(dialog.answered());
        QVERIFY(box.answered());
        QCOMPARE(box.text, QStringLiteral("Cannot save %1.").arg(nowhere));
    }
    QCOMPARE(g_settings->value(QStringLiteral("MapPath")).toString(), saved);
}

void TestImportWidget::addAndRemove()
{
    ImportWidget panel;
    auto *view = child<QTreeView>(&panel, "m_tv_map");
    auto *plus = child<QToolButton>(&panel, "m_tb_plus");
    auto *minus = child<QToolButton>(&panel, "m_tb_minus");
    QMap<QChar, QChar> &map = panel.characterMap()->map;
    map = { { QChar(0), QChar(0x41) }, { QChar(1), QChar(1) }, { QChar(3), QChar(3) } };
    panel.refreshMap();

    // No current row: the first free code from 0, mapped to itself.
    plus->click();
    QCOMPARE(map.value(QChar(2)), QChar(2));
    QCOMPARE(view->currentIndex().row(), 2);
    // From the current row upward.
    panel.selectGlyph(3);
    plus->click();
    QCOMPARE(map.value(QChar(4)), QChar(4));
    QCOMPARE(view->currentIndex().row(), 4);

    // Minus on the last row selects the new last row, elsewhere the next.
    minus->click();
    QVERIFY(!map.contains(QChar(4)));
    QCOMPARE(view->currentIndex().row(), 3);
    panel.selectGlyph(0);
    minus->click();
    QVERIFY(!map.contains(QChar(0)));
    QCOMPARE(view->currentIndex().row(), 0);
    QCOMPARE(view->model()->rowCount(), 3);
}

QTEST_MAIN(TestImportWidget)
#include "tst_import_widget.moc"
