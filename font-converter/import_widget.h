#ifndef IMPORT_WIDGET_H
#define IMPORT_WIDGET_H

#include <QFont>
#include <QWidget>

class CharacterMap;
class CharacterMapModel;
class Font;
class QImage;
class Bounds;
namespace Ui { class ImportWidget; }

// The ink of a rendered character: every pixel darker than middle grey.
void scanImage(const QImage &image, Bounds &bounds);

// The "Import System Fonts" dock: renders the characters of an installed
// font into glyphs, through a character map from destination to source code.
class ImportWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ImportWidget(QWidget *parent = nullptr);
    ~ImportWidget() override;

    void import(Font *font);
    void merge(Font *font);

    QString fontDescription() const;
    void updateFontDescription();
    void selectGlyph(int row);

    // The map as the panel shows it; refreshMap() after changing it.
    CharacterMap *characterMap() const { return m_map; }
    void refreshMap();

signals:
    void importClicked();
    void mergeClicked();

private slots:
    void selectFont();
    void bearingChanged();
    void openMap();
    void saveMap();
    void addGlyph();
    void remGlyph();

private:
    int currentRow() const;
    void step(int *done);

    Ui::ImportWidget *m_ui;
    CharacterMap *m_map;
    CharacterMapModel *m_model;
    QFont m_font;
};

#endif
