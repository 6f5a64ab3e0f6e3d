#ifndef EDIT_WIDGET_H
#define EDIT_WIDGET_H

#include <QWidget>

class Font;
class GlyphWidget;
namespace Ui { class EditWidget; }

// The frame around the glyph editor: the description of the current glyph,
// the editor in a scroll area, and buttons on the four edges that move the
// glyph, change its width, and change the font's height and baseline.
class EditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EditWidget(Font *font, QWidget *parent = nullptr);
    ~EditWidget() override;

    GlyphWidget *glyphWidget() const { return m_glyphWidget; }

signals:
    // After every button that changed the glyph or the font.
    void fontChanged();

private slots:
    void topMinusClicked();
    void topArrowClicked();
    void topPlusClicked();
    void leftMinusClicked();
    void leftArrowClicked();
    void leftPlusClicked();
    void rightMinusClicked();
    void rightArrowClicked();
    void rightPlusClicked();
    void botMinusClicked();
    void botArrowClicked();
    void botPlusClicked();
    void baselineUpClicked();
    void baselineDownClicked();

private:
    bool changeHeight(int step);
    bool changeWidth(int step, int shift);
    bool moveGlyph(int dx, int dy);
    void shoveGlyphs(int step);
    void changed();

    Font *m_font;
    Ui::EditWidget *m_ui;
    GlyphWidget *m_glyphWidget;
};

#endif
