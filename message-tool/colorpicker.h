#ifndef VZ_COLORPICKER_H
#define VZ_COLORPICKER_H

#include <QColor>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QPushButton>
#include <QString>

class QEventLoop;
class QGridLayout;
class ColorPickerPopup;
class ColorPickerItem;
class ColorPickerButton;

// A push button that shows a colour as a small square and its name; pressing
// it opens a grid of named colours below it (and, when enabled, a button for
// the standard colour dialog). The choice becomes the current colour.
class QtColorPicker : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool colorDialog READ colorDialogEnabled WRITE setColorDialogEnabled)
    Q_PROPERTY(QColor currentColor READ currentColor WRITE setCurrentColor)
    Q_PROPERTY(int columnCount READ columnCount WRITE setColumnCount)
public:
    explicit QtColorPicker(QWidget *parent = nullptr, int columns = -1, bool enableColorDialog = true);
    ~QtColorPicker() override;

    // Adds a cell; the first colour ever inserted becomes the current one.
    void insertColor(const QColor &color, const QString &text = QString(), int index = -1);
    void setStandardColors();

    QColor currentColor() const;
    QColor color(int index) const;

    int columnCount() const;

    bool colorDialogEnabled() const;
    void setColorDialogEnabled(bool enabled);

    // Shows a grid of the standard colours at a global position until the
    // user chooses or closes it; without a choice the grid's first colour.
    static QColor getColor(const QPoint &point, bool allowCustomColors = true);

public slots:
    void setCurrentColor(const QColor &col);
    void setColumnCount(int columns);

signals:
    void colorChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *e) override;

private slots:
    void buttonPressed(bool toggled);
    void popupClosed();

private:
    ColorPickerPopup *m_popup;
    QColor m_color;
    bool m_withColorDialog;
    bool m_dirty = true;
    bool m_firstInserted = false;
};

// The grid of colour cells that a picker opens.
class ColorPickerPopup : public QFrame
{
    Q_OBJECT
public:
    struct StandardColor
    {
        QColor color;
        QString name;
    };

    ColorPickerPopup(int width, bool withColorDialog, QWidget *parent = nullptr);
    ~ColorPickerPopup() override;

    void insertColor(const QColor &col, const QString &text, int index);
    void exec();

    void setColumnCount(int columns);
    int columnCount() const { return m_columns; }

    QColor lastSelected() const;

    ColorPickerItem *find(const QColor &col) const;
    QColor color(int index) const;

    // The 62 named colours of the grid, translated anew on each call.
    static QList<StandardColor> standardColors();

signals:
    void selected(const QColor &color);
    void hid();

public slots:
    void getColorFromDialog();

protected slots:
    void updateSelected();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void regenerateGrid();
    QWidget *widgetAt(int row, int column) const;

    // Which cell or button sits at each row and column of the grid.
    QMap<int, QMap<int, QWidget *>> m_widgetAt;
    QList<ColorPickerItem *> m_items;
    QGridLayout *m_grid = nullptr;
    ColorPickerButton *m_moreButton = nullptr;
    QEventLoop *m_eventLoop = nullptr;
    int m_columns;  // -1: automatic
    QColor m_lastSelected;
};

// One colour cell of the grid.
class ColorPickerItem : public QFrame
{
    Q_OBJECT
public:
    ColorPickerItem(const QColor &color = Qt::white, const QString &text = QString(), QWidget *parent = nullptr);
    ~ColorPickerItem() override;

    QColor color() const;
    QString text() const;

    void setSelected(bool selected);
    bool isSelected() const;

signals:
    void selected();

public slots:
    void setColor(const QColor &color, const QString &text = QString());

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QColor m_color;
    QString m_text;
    bool m_selected = false;
};

// The button of three dots that opens the colour dialog.
class ColorPickerButton : public QFrame
{
    Q_OBJECT
public:
    explicit ColorPickerButton(QWidget *parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
};

#endif
