/*
 * Declares the table model that shows a font's glyphs one per row in sorted code order, and the
 * dock widget that holds it with the font's name and the add and remove buttons.
 */
#ifndef FONT_WIDGET_H
#define FONT_WIDGET_H

#include <QAbstractItemModel>
#include <QFont>
#include <QWidget>

class Font;
namespace Ui { class FontWidget; }

// The glyphs of a font as a flat table: code, character and picture.
class FontModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // index and data treat columns past ImageColumn as absent.
    enum Column { CodeColumn = 0, CharacterColumn = 1, ImageColumn = 2 };

    FontModel(Font *font, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Makes views re-read everything after the font changed outside the model.
    void refresh();
    // Adds a glyph with the first free code after the run holding row and returns its new row, or
    // -1 when every code is taken.
    int insertGlyphAfterRow(int row);

private:
    int newCode(int row, int *newRow) const;
    QVariant picture(int row) const;

    Font *font;
    // Font for the Character column's text.
    QFont glyphFont;
};

// The "Font" dock: the font's name, its glyph table and the buttons that
// add and remove glyphs.
class FontWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FontWidget(Font *font, QWidget *parent = nullptr);
    ~FontWidget() override;

    void setName(const QString &name);
    QString name() const;
    void selectRow(int row);
    FontModel *model() const { return m_model; }

public slots:
    void fontChanged();
    void selectCodepoint(QChar ch);

signals:
    // QChar(0) when no row is current.
    void rowSelected(QChar ch);
    void nameChanged(const QString &name);

private slots:
    void onItemSelected(const QModelIndex &current, const QModelIndex &previous);
    void plusClicked();
    void minusClicked();

private:
    int currentRow() const;

    Font *m_font;
    FontModel *m_model;
    Ui::FontWidget *m_ui;
};

#endif
