/*
 * Builds the frame around a GlyphWidget and turns the fourteen edge buttons into edits of the
 * current glyph or of the font's metrics. Each slot calls a helper that checks limits and changes
 * the Font in place, and only when something changed does it call changed(), which passes the
 * metrics to the editor and emits fontChanged. The top buttons change the height and baseline and
 * also move every glyph of the font by the same step; the bottom buttons change the height and
 * baseline alone. The side buttons change the current glyph's width, the left ones moving its x
 * offset along.
 */
#include "edit_widget.h"

#include "font.h"
#include "glyph_editor_resources.h"
#include "glyph_widget.h"
#include "ui_edit_widget.h"

#include <QHBoxLayout>
#include <QScrollArea>

namespace {

// The limits the buttons keep: font heights, and glyph widths.
const int MinHeight = 4;
const int MaxHeight = 2048;
const int MaxWidth = 2048;

} // namespace

EditWidget::EditWidget(Font *font, QWidget *parent)
    : QWidget(parent), m_font(font), m_ui(new Ui::EditWidget)
{
    initGlyphEditorResources();
    m_ui->setupUi(this);

    // The scroll area and its layout belong to the central frame; after setWidget the scroll area
    // owns the glyph widget, and a resizable area stretches it to the visible space.
    auto *scroll = new QScrollArea(m_ui->m_frm_center);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setWidgetResizable(true);
    auto *layout = new QHBoxLayout(m_ui->m_frm_center);
    layout->addWidget(scroll);
    m_glyphWidget = new GlyphWidget;
    scroll->setWidget(m_glyphWidget);

    // Each entry ties one edge button's clicked signal to its slot.
    const struct { QAbstractButton *button; void (EditWidget::*slot)(); } buttons[] = {
        { m_ui->m_tb_top_minus, &EditWidget::topMinusClicked },
        { m_ui->m_tb_top_baseline, &EditWidget::baselineUpClicked },
        { m_ui->m_tb_top_arrow, &EditWidget::topArrowClicked },
        { m_ui->m_tb_top_plus, &EditWidget::topPlusClicked },
        { m_ui->m_tb_left_minus, &EditWidget::leftMinusClicked },
        { m_ui->m_tb_left_arrow, &EditWidget::leftArrowClicked },
        { m_ui->m_tb_left_plus, &EditWidget::leftPlusClicked },
        { m_ui->m_tb_right_minus, &EditWidget::rightMinusClicked },
        { m_ui->m_tb_right_arrow, &EditWidget::rightArrowClicked },
        { m_ui->m_tb_right_plus, &EditWidget::rightPlusClicked },
        { m_ui->m_tb_bot_minus, &EditWidget::botMinusClicked },
        { m_ui->m_tb_bot_baseline, &EditWidget::baselineDownClicked },
        { m_ui->m_tb_bot_arrow, &EditWidget::botArrowClicked },
        { m_ui->m_tb_bot_plus, &EditWidget::botPlusClicked },
    };
    for (const auto &b : buttons)
        connect(b.button, &QAbstractButton::clicked, this, b.slot);
    connect(m_glyphWidget, &GlyphWidget::updateGlyphDescription, m_ui->m_lbl_glyph, &QLabel::setText);
}

EditWidget::~EditWidget()
{
    // The widgets made by setupUi are children of this widget; only the generated form object is
    // deleted by hand.
    delete m_ui;
}

// The editor shows the change at once; the font's scan refines the figures.
void EditWidget::changed()
{
    // The editor receives the changed metrics before listeners hear of the change.
    m_glyphWidget->setMetrics(m_font->metrics);
    emit fontChanged();
}

// Height and baseline move together; false when the height would leave
// its limits.
bool EditWidget::changeHeight(int step)
{
    GlyphMetrics &metrics = m_font->metrics;
    // Example: a height of 16 with baseline 12 and a step of -1 gives 15 and 11; the height stays
    // within 4..2048.
    const int height = metrics.height + step;
    if (height < MinHeight || height > MaxHeight)
        return false;
    metrics.height = height;
    metrics.baseline += step;
    return true;
}

bool EditWidget::changeWidth(int step, int shift)
{
    // With no current glyph nothing changes. The left buttons pass a shift equal to the step, so
    // ox follows the left edge; the right buttons pass 0.
    Glyph *glyph = m_glyphWidget->glyph();
    if (!glyph)
        return false;
    const int width = glyph->width + step;
    // A shrinking width is kept at 0 or more, a growing one at 2048 or less.
    if (step < 0 ? width < 0 : width > MaxWidth)
        return false;
    glyph->width = width;
    glyph->ox += shift;
    return true;
}

bool EditWidget::moveGlyph(int dx, int dy)
{
    Glyph *glyph = m_glyphWidget->glyph();
    if (!glyph)
        return false;
    glyph->ox += dx;
    glyph->oy += dy;
    return true;
}

// Every glyph of the font moves down by step rows (up when negative).
void EditWidget::shoveGlyphs(int step)
{
    // Codes that have no glyph are skipped.
    for (const QChar ch : m_font->characterList()) {
        if (Glyph *glyph = m_font->at(ch))
            glyph->oy += step;
    }
}

void EditWidget::topMinusClicked()
{
    // The height is checked first, so a refused change moves no glyph.
    if (!changeHeight(-1))
        return;
    shoveGlyphs(-1);
    changed();
}

void EditWidget::topArrowClicked()
{
    if (moveGlyph(0, -1))
        changed();
}

void EditWidget::topPlusClicked()
{
    if (!changeHeight(1))
        return;
    shoveGlyphs(1);
    changed();
}

void EditWidget::leftMinusClicked()
{
    if (changeWidth(-1, -1))
        changed();
}

void EditWidget::leftArrowClicked()
{
    if (moveGlyph(-1, 0))
        changed();
}

void EditWidget::leftPlusClicked()
{
    if (changeWidth(1, 1))
        changed();
}

void EditWidget::rightMinusClicked()
{
    if (changeWidth(-1, 0))
        changed();
}

void EditWidget::rightArrowClicked()
{
    if (moveGlyph(1, 0))
        changed();
}

void EditWidget::rightPlusClicked()
{
    if (changeWidth(1, 0))
        changed();
}

void EditWidget::botMinusClicked()
{
    if (changeHeight(-1))
        changed();
}

void EditWidget::botArrowClicked()
{
    if (moveGlyph(0, 1))
        changed();
}

void EditWidget::botPlusClicked()
{
    if (changeHeight(1))
        changed();
}

void EditWidget::baselineUpClicked()
{
    if (m_font->metrics.baseline <= 0)
        return;
    --m_font->metrics.baseline;
    changed();
}

void EditWidget::baselineDownClicked()
{
    GlyphMetrics &metrics = m_font->metrics;
    // The baseline stays a row of the font: with height 16 it runs from 0 to 15.
    if (metrics.baseline >= metrics.height - 1)
        return;
    ++metrics.baseline;
    changed();
}
