/*
 * Shows the font's scan results: ten rows, each pairing a caption with a character list taken from
 * font->metrics, plus the core and overall size figures. fontChanged refreshes the texts after a
 * scan. scanStarted and scanDone swap the busy picture, and scanDone also forgets the click
 * position. Both labels of every row are filtered for mouse releases, and repeated clicks on one
 * row walk through its characters with one glyphClicked each.
 */
#include "stats_widget.h"

#include "font.h"
#include "sharedicons.h"
#include "ui_stats_widget.h"

#include <QEvent>

// The busy picture is ours; the blank one is the shared empty icon.
static void initFontConverterResources()
{
    Q_INIT_RESOURCE(font_converter);
    Tools::initSharedIcons();
}

namespace {

const int Rows = 10;
const int Shown = 16;   // characters shown in a row before "..."

// Right - left + 1 without overflow; an empty span is 0.
qint64 span(int first, int last)
{
    // Widening to qint64 before subtracting keeps extreme int corners from overflowing. For
    // example, first 5 and last 2 give -2, clamped to 0, while first 0 and last 7 give 8.
    return qMax<qint64>(0, qint64(last) - first + 1);
}

} // namespace

StatsWidget::StatsWidget(Font *font, QWidget *parent)
    : QWidget(parent), ui(new Ui_StatsWidget), font(font)
{
    initFontConverterResources();
    ui->setupUi(this);
    QLabel *const pairs[Rows][2] = {
        { ui->m_lbl_left_aligned, ui->m_txt_left_aligned },
        { ui->m_lbl_right_aligned, ui->m_txt_right_aligned },
        { ui->m_lbl_top_aligned, ui->m_txt_top_aligned },
        { ui->m_lbl_bottom_aligned, ui->m_txt_bottom_aligned },
        { ui->m_lbl_tallest, ui->m_txt_tallest },
        { ui->m_lbl_widest, ui->m_txt_widest },
        { ui->m_lbl_narrowest, ui->m_txt_narrowest },
        { ui->m_lbl_widest_core, ui->m_txt_widest_core },
        { ui->m_lbl_narrowest_core, ui->m_txt_narrowest_core },
        { ui->m_lbl_invalid, ui->m_txt_invalid },
    };
    for (int row = 0; row < Rows; ++row)
        for (int k = 0; k < 2; ++k) {
            labels[row][k] = pairs[row][k];
            labels[row][k]->installEventFilter(this);
        }
}

StatsWidget::~StatsWidget()
{
    delete ui;
}

QString StatsWidget::labelText(int row) const
{
    const GlyphMetrics &m = font->metrics;
    switch (row) {
    case 0: return m.leftAligned;
    case 1: return m.rightAligned;
    case 2: return m.topAligned;
    case 3: return m.bottomAligned;
    case 4: return m.tallest;
    case 5: return m.widest;
    case 6: return m.narrowest;
    case 7: return m.widestCore;
    case 8: return m.narrowestCore;
    case 9: return m.invalid;
    default: return QString();
    }
}

void StatsWidget::fontChanged()
{
    for (int row = 0; row < Rows; ++row) {
        QString text = labelText(row);
        // Lists are cut for display only, and a click still steps through the full list from
        // labelText. With Shown at 16, a 20-character list shows its first 16 characters and then
        // three dots.
        if (text.size() > Shown)
            text = text.left(Shown) + QLatin1String("...");
        labels[row][1]->setText(text);
    }

    const GlyphMetrics &m = font->metrics;
    // With no ink inside the rows the core holds the empty box's corners.
    ui->m_txt_core_size->setText(QStringLiteral("%1x%2")
                                     .arg(span(m.core.left(), m.core.right()))
                                     .arg(span(m.core.top(), m.core.bottom())));
    // Unequal minimum and maximum widths show as a range, such as 6...9x16. Equal widths show one
    // width marked as fixed.
    if (m.minWidth != m.maxWidth)
        ui->m_txt_size->setText(QStringLiteral("%1...%2x%3").arg(m.minWidth).arg(m.maxWidth).arg(m.height));
    else
        ui->m_txt_size->setText(QStringLiteral("%1x%2 <B>(%3)</B>").arg(m.minWidth).arg(m.height).arg(tr("Fixed")));
}

void StatsWidget::scanStarted()
{
    ui->m_lbl_busy->setPixmap(QPixmap(QStringLiteral(":/icons/i16_bee.png")));
}

void StatsWidget::scanDone()
{
    ui->m_lbl_busy->setPixmap(QPixmap(QStringLiteral(":/icons/i16_empty.png")));
    // A new scan may change every list, so the next click starts again at the first character of
    // whichever row is clicked.
    clickedRow = -1;
    clickPosition = -1;
}

bool StatsWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    for (int row = 0; row < Rows; ++row) {
        if (watched != labels[row][0] && watched != labels[row][1])
            continue;
        const QString list = labelText(row);
        // A click on another row starts at that row's first character. Each further click on the
        // same row moves on by one and wraps to the start after the last character.
        if (row != clickedRow) {
            clickedRow = row;
            clickPosition = 0;
        } else if (++clickPosition >= list.size()) {
            clickPosition = 0;
        }
        // An empty list emits nothing, which also keeps at() off an empty string.
        if (!list.isEmpty())
            emit glyphClicked(list.at(clickPosition));
        break;
    }
    return QWidget::eventFilter(watched, event);
}
