#include "glyph_widget.h"

#include "glyph.h"

#include <QApplication>
#include <QClipboard>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>

Q_LOGGING_CATEGORY(lcGlyphEditor, "glyphkiln.editor")

namespace {

const int MinScale = 1;
const int MaxScale = 32;

const QColor BearingColor(230, 230, 255);
const QColor BaselineColor(200, 255, 200);
const QColor ImageGridColor(240, 240, 240);
const QColor CoreGridColor(192, 192, 192);
const QColor CellGridColor(32, 32, 32);

const int SideLabelFlags = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignLeft | Qt::AlignVCenter;

// Every image the editor handles is 1 bit deep; a pixel is ink when its
// colour is black, whatever its index: the lowest bit of its ARGB value is
// clear (white, opaque or transparent, has it set).
bool isInk(const QImage &image, int x, int y)
{
    return (image.pixel(x, y) & 1) == 0;
}

// A 1-bit image with the glyphs' colours (0 background, 1 ink), all background.
QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable(Glyph::inkColors());
    image.fill(0);
    return image;
}

// The same selection family: painting, or either of the selecting modes.
bool selects(EditMode mode)
{
    return mode != PaintMode;
}

QString codeText(ushort code)
{
    return QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

GlyphWidget::GlyphWidget(QWidget *parent)
    : QLabel(parent),
      m_framePenA(QColor(240, 240, 240), 3, Qt::SolidLine),
      m_framePenB(QColor(0, 128, 128), 3, Qt::DashLine)
{
}

void GlyphWidget::setGlyph(Glyph *glyph)
{
    if (glyph == m_glyph)
        return;
    cancelSelection();
    m_glyph = glyph;
    if (m_glyph)
        qCDebug(lcGlyphEditor, "lb=%d rb=%d", m_glyph->lb, m_glyph->rb);
    updateGlobals();
}

void GlyphWidget::setMetrics(const GlyphMetrics &metrics)
{
    m_metrics = metrics;
    updateGlobals();
}

void GlyphWidget::setZoom(int zoom)
{
    zoom = qBound(MinScale, zoom, MaxScale);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    updateGlobals();
}

void GlyphWidget::setBorder(int border)
{
    border = qBound(MinScale, border, MaxScale);
    if (border == m_border)
        return;
    m_border = border;
    updateGlobals();
}

QRect GlyphWidget::selection() const
{
    return QRect(QPoint(qMin(m_anchor.x(), m_corner.x()), qMin(m_anchor.y(), m_corner.y())),
                 QPoint(qMax(m_anchor.x(), m_corner.x()), qMax(m_anchor.y(), m_corner.y())));
}

// The geometry of the painted area after a change of glyph, metrics, zoom or
// border. A core rectangle without ink (left beyond right) counts as empty.
void GlyphWidget::updateGlobals()
{
    const QRect &core = m_metrics.core;
    const bool hasCore = core.left() <= core.right();
    const int coreLeft = hasCore ? core.left() : 0;
    int columns = hasCore ? core.right() - core.left() + 1 : 0;
    if (m_glyph && m_glyph->width > columns)
        columns = m_glyph->width;

    m_totalColumns = columns + 2 * m_border;
    m_totalRows = m_metrics.height + 2 * m_border;
    m_pixelWidth = m_totalColumns * m_zoom + 1;
    m_pixelHeight = m_totalRows * m_zoom + 1;
    m_originY = m_border * m_zoom;
    m_originX = (m_border - coreLeft) * m_zoom;
    m_cellHeight = m_zoom * m_metrics.height;
    m_cellBottom = m_zoom * (m_metrics.height + m_border);

    // The numbers right of the cell stay whole: the area grows by whole
    // glyph pixels until it holds them.
    QRect labels;
    for (const SideLabel &label : sideLabels())
        labels |= textRect(label);
    if (!labels.isNull()) {
        if (labels.right() >= m_totalColumns * m_zoom)
            m_totalColumns = labels.right() / m_zoom + 1;
        if (labels.bottom() >= m_totalRows * m_zoom)
            m_totalRows = labels.bottom() / m_zoom + 1;
        m_pixelWidth = m_totalColumns * m_zoom + 1;
        m_pixelHeight = m_totalRows * m_zoom + 1;
    }

    setMinimumSize(m_pixelWidth, m_pixelHeight);
    resize(m_pixelWidth, m_pixelHeight);
    m_background = QPixmap(m_pixelWidth, m_pixelHeight);
    paintBackground();
    update();
}

void GlyphWidget::paintBackground()
{
    if (m_background.isNull())
        return;
    m_background.fill(Qt::white);
    QPainter painter(&m_background);
    painter.setFont(font());

    if (m_glyph && m_glyph->width > 0) {
        const int lb = m_glyph->lb;
        const int rb = m_glyph->rb;
        const int width = m_glyph->width;
        const int right = m_originX + width * m_zoom;
        if (lb > 0)
            painter.fillRect(m_originX, m_originY, lb * m_zoom, m_cellHeight, BearingColor);
        else if (lb < 0)
            painter.fillRect(m_originX + lb * m_zoom, m_originY, -lb * m_zoom, m_cellHeight, BearingColor);
        if (rb > 0)
            painter.fillRect(m_originX + (width - rb) * m_zoom, m_originY, rb * m_zoom, m_cellHeight, BearingColor);
        else if (rb < 0)
            painter.fillRect(right, m_originY, -rb * m_zoom, m_cellHeight, BearingColor);
        if (m_metrics.baseline >= 0)
            painter.fillRect(m_originX, m_originY + m_metrics.baseline * m_zoom, width * m_zoom, m_zoom,
                             BaselineColor);
        if (m_zoom > 3) {
            paintGrid(painter);
            paintGrid(painter, CellGridColor, m_originX, right, m_originY, m_cellBottom);
            paintBearingLabels(painter);
        }
    } else {
        paintGrid(painter);
    }

    if (m_glyph) {
        const ushort code = m_glyph->codepoint.unicode();
        emit updateGlyphDescription(tr("character %1   U+%2   %3")
                                        .arg(QString::number(code), codeText(code), QString(m_glyph->codepoint)));
    }
}

// The grid of the whole image, then the core rectangle's; only from zoom 4 on.
void GlyphWidget::paintGrid(QPainter &painter)
{
    if (m_zoom <= 3)
        return;
    paintGrid(painter, ImageGridColor, 0, m_pixelWidth, 0, m_pixelHeight);
    const QRect &core = m_metrics.core;
    if (core.left() <= core.right() && core.top() <= core.bottom())
        paintGrid(painter, CoreGridColor, m_originX + core.left() * m_zoom, m_originX + (core.right() + 1) * m_zoom,
                  m_originY + core.top() * m_zoom, m_originY + (core.bottom() + 1) * m_zoom);
}

void GlyphWidget::paintGrid(QPainter &painter, const QColor &color, int x0, int x1, int y0, int y1)
{
    painter.setPen(QPen(color, 1));
    for (int x = x0; x <= x1; x += m_zoom)
        painter.drawLine(x, y0, x, y1);
    for (int y = y0; y <= y1; y += m_zoom)
        painter.drawLine(x0, y, x1, y);
}

// The baseline number right of the cell and the cell size below that, as
// far as they are drawn: from zoom 4 on, for a glyph with a width.
QVector<GlyphWidget::SideLabel> GlyphWidget::sideLabels() const
{
    QVector<SideLabel> labels;
    if (!m_glyph || m_glyph->width <= 0 || m_zoom <= 3)
        return labels;
    const QFontMetrics metrics(font());
    const int left = m_originX + m_glyph->width * m_zoom + 4;
    auto beside = [&](int top, const QString &text) {
        labels.append({ QRect(left, top, metrics.horizontalAdvance(text), m_zoom), text });
    };
    if (m_metrics.baseline >= 0)
        beside(m_originY + m_metrics.baseline * m_zoom, QString::number(m_metrics.baseline));
    if (m_metrics.height != m_metrics.baseline)
        beside(m_cellBottom + 4, QStringLiteral("%1x%2").arg(m_glyph->width).arg(m_metrics.height));
    return labels;
}

// Where the label's text lands: it is not clipped to its box.
QRect GlyphWidget::textRect(const SideLabel &label) const
{
    return QFontMetrics(font()).boundingRect(label.box, SideLabelFlags, label.text);
}

QString GlyphWidget::sizeLabelText() const
{
    const QVector<SideLabel> labels = sideLabels();
    return labels.isEmpty() || m_metrics.height == m_metrics.baseline ? QString() : labels.last().text;
}

QRect GlyphWidget::sizeLabelRect() const
{
    const QVector<SideLabel> labels = sideLabels();
    return labels.isEmpty() || m_metrics.height == m_metrics.baseline ? QRect() : textRect(labels.last());
}

// The bearing numbers above the cell, and the numbers right of it.
void GlyphWidget::paintBearingLabels(QPainter &painter)
{
    const int lb = m_glyph->lb;
    const int rb = m_glyph->rb;
    const int width = m_glyph->width;
    const int flags = Qt::TextSingleLine | Qt::TextDontClip;
    painter.setPen(Qt::black);

    auto above = [&](int column, int value) {
        painter.drawText(QRect(m_originX + column * m_zoom, m_originY - 16, m_zoom, 16), flags | Qt::AlignCenter,
                         QString::number(value));
    };
    if (lb != 0)
        above(lb > 0 ? lb - 1 : lb, lb);
    if (rb != 0)
        above(rb > 0 ? width - rb : width - rb - 1, rb);
    for (const SideLabel &label : sideLabels())
        painter.drawText(label.box, SideLabelFlags, label.text);
}

// Each ink pixel as a zoom-sized square one pixel right of and below its
// grid corner; offset in glyph pixels, relative to the glyph's image origin.
void GlyphWidget::paintImage(QPainter &painter, const QImage &image, const QPoint &offset) const
{
    if (image.isNull() || !m_glyph)
        return;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!isInk(image, x, y))
                continue;
            const int px = (m_glyph->ox + x + offset.x()) * m_zoom + m_originX;
            const int py = (m_glyph->oy + y + offset.y()) * m_zoom + m_originY;
            painter.fillRect(px + 1, py + 1, m_zoom, m_zoom, Qt::black);
        }
    }
}

// Copies source into destination at position; with transparent set, the
// source's background leaves the destination as it is. What falls outside
// the destination is skipped. The destination has the glyphs' colours.
void GlyphWidget::mergeImage(QImage &destination, const QImage &source, const QPoint &position, bool transparent)
{
    if (source.isNull() || destination.isNull())
        return;
    const int rowEnd = qMin(position.y() + source.height(), destination.height());
    const int columnEnd = qMin(position.x() + source.width(), destination.width());
    for (int row = qMax(position.y(), 0); row < rowEnd; ++row) {
        for (int column = qMax(position.x(), 0); column < columnEnd; ++column) {
            const bool ink = isInk(source, column - position.x(), row - position.y());
            if (transparent && !ink)
                continue;
            destination.setPixel(column, row, ink ? 1 : 0);
        }
    }
}

// When the widget is larger than the painted area, the area is centred.
QPoint GlyphWidget::centringShift() const
{
    return QPoint(qMax(0, (width() - m_pixelWidth) / 2), qMax(0, (height() - m_pixelHeight) / 2));
}

void GlyphWidget::paintEvent(QPaintEvent *)
{
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.translate(centringShift());
    painter.drawPixmap(0, 0, m_background);

    if (m_floatingImage.isNull()) {
        if (m_glyph)
            paintImage(painter, m_glyph->image, QPoint(0, 0));
    } else if (m_glyph) {
        // The selection floats over what is left of the glyph, on a canvas
        // that reaches one painted area beyond each side.
        QImage canvas = blankImage(3 * m_totalColumns, 3 * m_totalRows);
        mergeImage(canvas, m_baseImage, QPoint(m_totalColumns, m_totalRows), false);
        mergeImage(canvas, m_floatingImage,
                   QPoint(m_totalColumns + m_floatingPos.x() - m_glyph->ox,
                          m_totalRows + m_floatingPos.y() - m_glyph->oy),
                   m_mode == SelectTransparentMode);
        paintImage(painter, canvas, QPoint(-m_totalColumns, -m_totalRows));
    }

    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.drawLine(m_originX - 1, m_originY, m_originX + 1, m_originY);
    painter.drawLine(m_originX, m_originY - 1, m_originX, m_originY + 1);

    if (m_selecting) {
        const QRect cells = selection();
        const QRect frame(m_zoom * cells.left() + m_originX, m_zoom * cells.top() + m_originY,
                          cells.width() * m_zoom, cells.height() * m_zoom);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(m_framePenA);
        painter.drawRect(frame);
        painter.setPen(m_framePenB);
        painter.drawRect(frame);
    }
}

// The glyph cell under a widget position; left of or above the origin the
// cells are negative.
QPoint GlyphWidget::glyphPoint(const QPoint &pos) const
{
    const QPoint p = pos - centringShift() - QPoint(m_originX, m_originY);
    auto floorDiv = [](int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    return QPoint(floorDiv(p.x(), m_zoom), floorDiv(p.y(), m_zoom));
}

void GlyphWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_glyph)
        return;
    const QPoint point = glyphPoint(event->pos());
    if (selects(m_mode)) {
        selectBegin(point);
    } else {
        m_paintValue = m_glyph->pixel(point) ? 0 : 1;
        paintPixel(point);
    }
}

void GlyphWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_glyph)
        return;
    const QPoint point = glyphPoint(event->pos());
    if (selects(m_mode))
        selectMove(point);
    else
        paintPixel(point);
}

void GlyphWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_glyph)
        return;
    if (selects(m_mode))
        selectEnd(glyphPoint(event->pos()));
    if (m_modified) {
        m_modified = false;
        emit glyphChanged(*m_glyph);
    }
    if (m_grown) {
        m_grown = false;
        emit sizeChanged(*m_glyph);
    }
    m_paintValue = -1;
}

void GlyphWidget::paintPixel(const QPoint &point)
{
    if (m_paintValue < 0)
        return;
    if (m_glyph->setPixel(point, m_paintValue == 1))
        m_grown = true;
    m_modified = true;
    update();
}

void GlyphWidget::cancelSelection()
{
    m_selecting = false;
    m_moving = false;
    m_anchor = m_corner = m_floatingPos = QPoint(0, 0);
    m_baseImage = QImage();
    m_floatingImage = QImage();
    update();
}

// Writes the floating pixels into the glyph: over what is left of its
// bitmap, background included unless the mode is transparent.
void GlyphWidget::finishSelection()
{
    if (m_floatingImage.isNull() || !m_glyph)
        return;
    m_glyph->setGlyphBitmap(m_baseImage);
    const bool transparent = m_mode == SelectTransparentMode;
    for (int y = 0; y < m_floatingImage.height(); ++y) {
        for (int x = 0; x < m_floatingImage.width(); ++x) {
            const bool ink = isInk(m_floatingImage, x, y);
            if (!ink && transparent)
                continue;
            if (m_glyph->setPixel(m_floatingPos + QPoint(x, y), ink))
                m_grown = true;
        }
    }
    m_modified = true;
    update();
    cancelSelection();
}

void GlyphWidget::updateSelection(const QPoint &point)
{
    if (point == m_corner)
        return;
    m_corner = point;
    m_selecting = true;
    update();
}

void GlyphWidget::moveSelection(const QPoint &point)
{
    const QPoint delta = point - m_lastPoint;
    if (delta.isNull())
        return;
    m_floatingPos += delta;
    m_anchor += delta;
    m_corner += delta;
    m_lastPoint = point;
    update();
}

// Cuts the selection rectangle out of the glyph into the floating image;
// the glyph itself stays as it is until the selection is committed.
void GlyphWidget::liftSelection()
{
    const QRect cells = selection();
    m_floatingPos = cells.topLeft();
    m_floatingImage = blankImage(cells.width(), cells.height());
    for (int y = 0; y < cells.height(); ++y) {
        for (int x = 0; x < cells.width(); ++x) {
            if (m_glyph->pixel(cells.left() + x, cells.top() + y))
                m_floatingImage.setPixel(x, y, 1);
        }
    }
    m_baseImage = m_glyph->image.copy();
    const QRect inImage = cells.translated(-m_glyph->ox, -m_glyph->oy) & m_baseImage.rect();
    for (int y = inImage.top(); y <= inImage.bottom(); ++y) {
        for (int x = inImage.left(); x <= inImage.right(); ++x)
            m_baseImage.setPixel(x, y, 0);
    }
    update();
}

void GlyphWidget::selectBegin(const QPoint &point)
{
    m_lastPoint = point;
    if (m_selecting && selection().contains(point)) {
        m_moving = true;
        return;
    }
    finishSelection();
    m_selecting = false;
    m_moving = false;
    m_anchor = m_corner = point;
    update();
}

void GlyphWidget::selectMove(const QPoint &point)
{
    if (m_selecting && m_moving)
        moveSelection(point);
    else
        updateSelection(point);
}

void GlyphWidget::selectEnd(const QPoint &point)
{
    if (m_selecting && m_moving) {
        moveSelection(point);
        return;
    }
    updateSelection(point);
    if (!m_selecting)
        return;
    liftSelection();
}

void GlyphWidget::setMode(EditMode mode)
{
    if (mode < PaintMode || mode > SelectTransparentMode)
        return;
    // Leaving the selecting modes commits the selection the way it was
    // shown: a transparent one stays transparent.
    if (selects(m_mode) != selects(mode))
        finishSelection();
    m_mode = mode;
    update();
}

void GlyphWidget::copy()
{
    QImage image;
    if (!m_floatingImage.isNull())
        image = m_floatingImage;
    else if (m_glyph)
        image = m_glyph->coreImage();
    else
        return;
    QApplication::clipboard()->setImage(image, QClipboard::Clipboard);
}

void GlyphWidget::paste()
{
    if (!m_glyph)
        return;
    QImage image = QApplication::clipboard()->image(QClipboard::Clipboard);
    // Only what fits three font heights is taken, before any conversion.
    const int limit = 3 * m_metrics.height;
    const int w = qMin(image.width(), limit);
    const int h = qMin(image.height(), limit);
    if (w <= 0 || h <= 0)
        return;
    if (w != image.width() || h != image.height())
        image = image.copy(0, 0, w, h);
    image = image.convertToFormat(QImage::Format_Mono);

    finishSelection();
    m_anchor = QPoint(0, 0);
    m_corner = QPoint(w - 1, h - 1);
    m_floatingPos = QPoint(0, 0);
    m_selecting = true;
    m_floatingImage = image;
    m_baseImage = m_glyph->image;
    update();
}

void GlyphWidget::selectAll()
{
    if (!m_glyph)
        return;
    finishSelection();
    // A glyph without columns or a font without rows has nothing to select.
    if (m_glyph->width < 1 || m_metrics.height < 1)
        return;
    m_anchor = QPoint(0, 0);
    m_corner = QPoint(m_glyph->width - 1, m_metrics.height - 1);
    m_floatingPos = QPoint(0, 0);
    m_selecting = true;
    liftSelection();
}

void GlyphWidget::cancelOperation()
{
    cancelSelection();
}

void GlyphWidget::deleteSelection()
{
    if (!m_glyph)
        return;
    if (!m_floatingImage.isNull())
        m_glyph->setGlyphBitmap(m_baseImage);
    else
        m_glyph->reset();
    cancelSelection();
    emit glyphChanged(*m_glyph);
    update();
}

void GlyphWidget::cut()
{
    copy();
    deleteSelection();
}
