#ifndef GLYPH_WIDGET_H
#define GLYPH_WIDGET_H

#include "font.h"

#include <QImage>
#include <QLabel>
#include <QMetaType>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

class Glyph;

// What a press in the glyph editor does.
enum EditMode {
    PaintMode = 0,             // toggles pixels, dragging paints on
    SelectMode = 1,            // rectangular selection, background included
    SelectTransparentMode = 2  // rectangular selection, only ink is applied
};
Q_DECLARE_METATYPE(EditMode)

// The zoomed pixel editor of one glyph. It paints the glyph's cell with its
// bearings, baseline and grids, paints pixels or selects, moves, copies,
// cuts, pastes and deletes rectangles, and reports what it changed at the
// next mouse release. It works on the font's glyph in place and owns nothing
// of the font; a selection only reaches the glyph when it is committed.
class GlyphWidget : public QLabel
{
    Q_OBJECT

public:
    explicit GlyphWidget(QWidget *parent = nullptr);

    // The glyph to edit, or null. Another glyph discards a floating selection.
    void setGlyph(Glyph *glyph);
    Glyph *glyph() const { return m_glyph; }
    // A copy of the font's metrics: the core rectangle, height and baseline.
    void setMetrics(const GlyphMetrics &metrics);
    // Widget pixels per glyph pixel, and the margin in glyph pixels around
    // the cell; both 1..32.
    void setZoom(int zoom);
    int zoom() const { return m_zoom; }
    void setBorder(int border);
    int border() const { return m_border; }
    EditMode mode() const { return m_mode; }

    // The selection rectangle in glyph coordinates, corners included.
    QRect selection() const;

    // The size text beside the cell ("8x16") and where it is drawn in the
    // painted area; empty when it is not drawn.
    QString sizeLabelText() const;
    QRect sizeLabelRect() const;

public slots:
    void setMode(EditMode mode);
    void cut();
    void copy();
    void paste();
    void selectAll();
    void cancelOperation();
    void deleteSelection();

signals:
    void glyphChanged(const Glyph &glyph);
    void sizeChanged(const Glyph &glyph);
    void updateGlyphDescription(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // A number right of the cell: the box it is drawn in, and its text.
    struct SideLabel
    {
        QRect box;
        QString text;
    };

    void updateGlobals();
    QVector<SideLabel> sideLabels() const;
    QRect textRect(const SideLabel &label) const;
    void paintBackground();
    void paintGrid(QPainter &painter);
    void paintGrid(QPainter &painter, const QColor &color, int x0, int x1, int y0, int y1);
    void paintBearingLabels(QPainter &painter);
    void paintImage(QPainter &painter, const QImage &image, const QPoint &offset) const;
    static void mergeImage(QImage &destination, const QImage &source, const QPoint &position, bool transparent);
    QPoint centringShift() const;
    QPoint glyphPoint(const QPoint &pos) const;
    void paintPixel(const QPoint &point);
    void cancelSelection();
    void finishSelection();
    void updateSelection(const QPoint &point);
    void moveSelection(const QPoint &point);
    void liftSelection();
    void selectBegin(const QPoint &point);
    void selectMove(const QPoint &point);
    void selectEnd(const QPoint &point);

    GlyphMetrics m_metrics;
    int m_zoom = 8;
    int m_border = 4;
    Glyph *m_glyph = nullptr;
    EditMode m_mode = SelectTransparentMode;
    QPixmap m_background;
    int m_totalColumns = -1;
    int m_totalRows = -1;
    int m_pixelWidth = -1;
    int m_pixelHeight = -1;
    int m_originX = 0;
    int m_originY = 0;
    int m_cellHeight = 0;
    int m_cellBottom = 0;
    int m_paintValue = -1;
    bool m_modified = false;
    bool m_grown = false;
    bool m_selecting = false;
    bool m_moving = false;
    QPoint m_anchor;
    QPoint m_corner;
    QPoint m_lastPoint;
    QPoint m_floatingPos;
    QImage m_baseImage;
    QImage m_floatingImage;
    QPen m_framePenA;
    QPen m_framePenB;
};

#endif
