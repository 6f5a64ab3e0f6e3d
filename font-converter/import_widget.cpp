#include "import_widget.h"

#include "charmap.h"
#include "font-scanner.h"
#include "font.h"
#include "glyph_editor_resources.h"
#include "lastpath.h"
#include "table-rows.h"
#include "ui_import_widget.h"
#include "xr-system.h"
#include "xr-tools.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>

#include <climits>

namespace {

const char FontKey[] = "Font";
const char LeftBearingKey[] = "ExtraLeftBearing";
const char RightBearingKey[] = "ExtraRightBearing";
const char MapPathKey[] = "MapPath";

// Pending events are handled every this many steps of an import.
const int EventInterval = 16;

// The font's pictures: one canvas of 3W x 3H, the pen W pixels from the left
// edge, the baseline H + A pixels from the top (the line's top at H).
class Canvas
{
public:
    explicit Canvas(const QFont &font)
        : font(font), metrics(font), H(metrics.height()), A(metrics.ascent()),
          W(qMax(metrics.maxWidth(), 1)), image(3 * W, 3 * H, QImage::Format_RGB32)
    {
    }

    // Draws the character alone on the canvas; its ink lands in `ink` when
    // asked for.
    void render(QChar ch, Bounds *ink = nullptr)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(W, H + A), QString(ch));
        painter.end();
        if (ink)
            scanImage(image, *ink);
    }

    // The ink's rectangle in one bit per pixel.
    QImage cut(const Bounds &ink) const
    {
        const QImage part = image.copy(ink.left, ink.top, ink.width(), ink.height());
        return part.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    }

    const QFont font;
    const QFontMetrics metrics;
    const int H;
    const int A;
    const int W;

private:
    QImage image;
};

} // namespace

namespace {

// The import's ink test: a grey value below 128, alpha ignored.
inline bool isInk(QRgb c)
{
    return 11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c) < 4096;
}

// Stretches of this many pure white pixels are passed over without testing
// each one: the canvas is white but for one character.
const int WhiteRun = 8;

inline bool whiteRun(const QRgb *p)
{
    QRgb all = 0xFFFFFFFF;
    for (int k = 0; k < WhiteRun; ++k)
        all &= p[k];
    return (all & 0x00FFFFFF) == 0x00FFFFFF;
}

// The first column with ink in [from, to), searching forwards, or -1.
int firstInk(const QRgb *line, int from, int to)
{
    for (int x = from; x < to;) {
        if (x + WhiteRun <= to && whiteRun(line + x)) {
            x += WhiteRun;
            continue;
        }
        if (isInk(line[x]))
            return x;
        ++x;
    }
    return -1;
}

// The last column with ink in [from, to), searching backwards; the caller
// knows there is one.
int lastInk(const QRgb *line, int from, int to)
{
    for (int x = to - 1; x > from;) {
        if (x - WhiteRun + 1 > from && whiteRun(line + x - WhiteRun + 1)) {
            x -= WhiteRun;
            continue;
        }
        if (isInk(line[x]))
            return x;
        --x;
    }
    return from;
}

} // namespace

void scanImage(const QImage &image, Bounds &bounds)
{
    bounds.reset();
    const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const int height = rgb.height();
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        const int first = firstInk(line, 0, width);
        if (first < 0)
            continue;
        bounds.merge(first, y);
        bounds.merge(lastInk(line, first, width), y);
    }
}

ImportWidget::ImportWidget(QWidget *parent)
    : QWidget(parent), m_ui(new Ui::ImportWidget), m_map(new CharacterMap)
{
    initGlyphEditorResources();
    m_ui->setupUi(this);
    m_model = new CharacterMapModel(m_map);

    m_font = g_settings->value(QLatin1String(FontKey), QApplication::font()).value<QFont>();
    m_ui->m_sb_left_bearing->setValue(g_settings->value(QLatin1String(LeftBearingKey), 0).toInt());
    m_ui->m_sb_right_bearing->setValue(g_settings->value(QLatin1String(RightBearingKey), 0).toInt());
    m_ui->m_tv_map->setModel(m_model);
    updateFontDescription();

    connect(m_ui->m_tb_font, &QToolButton::clicked, this, &ImportWidget::selectFont);
    connect(m_ui->m_tb_open, &QToolButton::clicked, this, &ImportWidget::openMap);
    connect(m_ui->m_tb_save, &QToolButton::clicked, this, &ImportWidget::saveMap);
    connect(m_ui->m_tb_plus, &QToolButton::clicked, this, &ImportWidget::addGlyph);
    connect(m_ui->m_tb_minus, &QToolButton::clicked, this, &ImportWidget::remGlyph);
    connect(m_ui->m_pb_import, &QPushButton::clicked, this, &ImportWidget::importClicked);
    connect(m_ui->m_pb_merge, &QPushButton::clicked, this, &ImportWidget::mergeClicked);
    connect(m_ui->m_sb_left_bearing, QOverload<int>::of(&QSpinBox::valueChanged),
            this, &ImportWidget::bearingChanged);
    connect(m_ui->m_sb_right_bearing, QOverload<int>::of(&QSpinBox::valueChanged),
            this, &ImportWidget::bearingChanged);
}

ImportWidget::~ImportWidget()
{
    // The view lets go of the model before it goes.
    m_ui->m_tv_map->setModel(nullptr);
    delete m_model;
    delete m_map;
    delete m_ui;
}

QString ImportWidget::fontDescription() const
{
    QString text = m_font.family() + QLatin1Char(' ') + QString::number(m_font.pointSize());
    if (m_font.weight() > QFont::Normal)
        text += QLatin1Char(' ') + tr("Bold");
    if (m_font.style() != QFont::StyleNormal)
        text += QLatin1Char(' ') + tr("Italic");
    return text;
}

void ImportWidget::updateFontDescription()
{
    m_ui->m_txt_font->setText(fontDescription());
}

void ImportWidget::selectFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_font, this);
    if (!ok)
        return;
    m_font = chosen;
    g_settings->setValue(QLatin1String(FontKey), m_font);
    updateFontDescription();
}

void ImportWidget::bearingChanged()
{
    g_settings->setValue(QLatin1String(LeftBearingKey), m_ui->m_sb_left_bearing->value());
    g_settings->setValue(QLatin1String(RightBearingKey), m_ui->m_sb_right_bearing->value());
}

void ImportWidget::openMap()
{
    const QString start = Tools::lastPath(*g_settings, QLatin1String(MapPathKey), QString());
    const QString filter =
        tr("Character maps") + QLatin1String(" (*.map *.bin *.chMap);;") + XrTools::allFilesFilter();
    const QString path = QFileDialog::getOpenFileName(this, tr("Open character map"), start, filter);
    if (path.isEmpty())
        return;
    const bool ok = m_map->loadMap(path);
    if (!ok)
        m_map->reset();
    refreshMap();
    if (ok) {
        Tools::rememberPath(*g_settings, QLatin1String(MapPathKey), path);
        return;
    }
    QMessageBox::information(this, XrSystem::applicationCaption(), tr("Cannot load %1.").arg(path),
                             QMessageBox::Ok);
}

void ImportWidget::saveMap()
{
    const QString start = Tools::lastPath(*g_settings, QLatin1String(MapPathKey), QString());
    const QString filter = tr("Character maps") + QLatin1String(" (*.chMap)");
    const QString path = QFileDialog::getSaveFileName(this, tr("Save character map"), start, filter);
    if (path.isEmpty())
        return;
    if (m_map->saveMap(path)) {
        Tools::rememberPath(*g_settings, QLatin1String(MapPathKey), path);
        return;
    }
    QMessageBox::information(this, XrSystem::applicationCaption(), tr("Cannot save %1.").arg(path),
                             QMessageBox::Ok);
}

int ImportWidget::currentRow() const
{
    return currentTableRow(m_ui->m_tv_map);
}

void ImportWidget::refreshMap()
{
    m_model->refresh();
}

void ImportWidget::selectGlyph(int row)
{
    selectTableRow(m_ui->m_tv_map, row);
}

void ImportWidget::addGlyph()
{
    const int row = currentRow();
    const QList<QChar> keys = m_map->map.keys();
    int code = row >= 0 ? keys.at(row).unicode() : 0;
    while (code <= 0xFFFF && m_map->map.contains(QChar(code)))
        ++code;
    if (code > 0xFFFF)
        return;
    m_map->map.insert(QChar(code), QChar(code));
    refreshMap();
    selectGlyph(m_map->map.keys().indexOf(QChar(code)));
}

void ImportWidget::remGlyph()
{
    const int row = currentRow();
    if (row < 0)
        return;
    m_map->map.remove(m_map->map.keys().at(row));
    refreshMap();
    const int count = m_map->map.size();
    if (row < count)
        selectGlyph(row);
    else if (count > 0)
        selectGlyph(count - 1);
}

void ImportWidget::import(Font *font)
{
    font->beginChange();
    font->clear();
    font->endChange();
    merge(font);
}

// One step of the progress; the window gets to repaint every few steps.
void ImportWidget::step(int *done)
{
    if (*done % EventInterval == 0)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_ui->m_prb_import->setValue(++*done);
}

void ImportWidget::merge(Font *font)
{
    if (m_map->map.isEmpty()) {
        QMessageBox::information(this, XrSystem::applicationCaption(), tr("Import map is empty"),
                                 QMessageBox::Ok);
        return;
    }
    // The map is copied: the events handled on the way may not change what
    // is being imported.
    const QMap<QChar, QChar> map = m_map->map;
    int done = 0;
    m_ui->m_prb_import->setRange(0, 2 * map.size());
    m_ui->m_prb_import->setValue(0);
    font->beginChange();

    Canvas canvas(m_font);
    const int L = m_ui->m_sb_left_bearing->value();
    const int R = m_ui->m_sb_right_bearing->value();

    // First pass: the ink of the whole map, for the common top row.
    QVector<Bounds> inks(map.size());
    Bounds all;
    int i = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it, ++i) {
        step(&done);
        canvas.render(it.value(), &inks[i]);
        all.merge(inks[i]);
    }
    // T: the font's top row, counted from the line's top. It is the map's
    // highest ink; a map inked only below the baseline ("_" or ",") starts at
    // the baseline instead, which would otherwise lie above the font.
    const int T = all.isEmpty() ? 0 : qMin(all.top - canvas.H, canvas.A);

    // Second pass: the glyphs, their ink placed below that top row.
    i = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it, ++i) {
        step(&done);
        Glyph *glyph = font->add(it.key());
        // The same drawing as in the first pass: its ink is known.
        const Bounds &ink = inks.at(i);
        canvas.render(it.value());
        if (!ink.isEmpty()) {
            glyph->setGlyphBitmap(canvas.cut(ink));
            glyph->ox = L + (ink.left - canvas.W);
            glyph->oy = ink.top - canvas.H - T;
        }
        glyph->width = qMax(canvas.metrics.horizontalAdvance(it.value()) + L + R, 1);
    }

    GlyphMetrics metrics;
    metrics.height = canvas.H;
    if (all.isEmpty()) {
        // Without any ink there is no top row to count from: the baseline
        // stays at the ascent, within the font's rows.
        metrics.baseline = qBound(0, canvas.A, canvas.H - 1);
    } else {
        metrics.baseline = canvas.A - T;
        // Ink reaching far above the line (the marks of a whole face) puts
        // the baseline below the line height, and no format can store such
        // a font: the rows then reach down to the line's bottom and to the
        // lowest ink.
        if (metrics.baseline >= canvas.H)
            metrics.height = qMax(canvas.H - T, all.bottom - canvas.H - T + 1);
    }
    font->metrics = metrics;
    font->name = fontDescription();

    m_ui->m_prb_import->setRange(-1, -1);
    m_ui->m_prb_import->setValue(-1);
    font->endChange();
}
