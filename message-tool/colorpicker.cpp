/*
 * A push button keeps a current colour and owns one popup grid of colour cells; pressing the
 * button checks it, and buttonPressed places and shows the popup below it. A cell chosen by mouse
 * release or by Enter reaches the popup's updateSelected or keyPressEvent, which clear the other
 * cells' marks, store m_lastSelected, emit selected (connected to the picker's setCurrentColor)
 * and hide the popup; the hide emits hid, and popupClosed unchecks the button. The popup keeps its
 * cells in m_items and rebuilds both the grid layout and the m_widgetAt position map after every
 * insertion or column change. The static getColor instead runs a private popup inside a nested
 * event loop, which hideEvent or the destructor ends.
 */
#include "colorpicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyle>

// ---------------------------------------------------------------- picker

QtColorPicker::QtColorPicker(QWidget *parent, int columns, bool enableColorDialog)
    : QPushButton(parent), m_withColorDialog(enableColorDialog)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setAutoDefault(false);
    setAutoFillBackground(true);
    // Checkable, so that a press turns the button on; the toggled signal then opens the popup in
    // buttonPressed, and popupClosed turns it off again.
    setCheckable(true);
    // Black is shown only until the first insertColor call replaces both colour and text.
    setText(tr("Black"));
    m_color = Qt::black;

    m_popup = new ColorPickerPopup(columns, m_withColorDialog, this);
    connect(m_popup, &ColorPickerPopup::selected, this, &QtColorPicker::setCurrentColor);
    connect(m_popup, &ColorPickerPopup::hid, this, &QtColorPicker::popupClosed);
    connect(this, &QtColorPicker::toggled, this, &QtColorPicker::buttonPressed);
}

QtColorPicker::~QtColorPicker() = default;

void QtColorPicker::buttonPressed(bool toggled)
{
    // Only turning the button on opens the popup; unchecking it, as popupClosed does, needs
    // nothing here.
    if (!toggled)
        return;

    // Below the button, kept inside the usable part of the screen under it.
    QPoint pos = mapToGlobal(QPoint(0, height() - 1));
    // A point off every screen gives null, so the button's own screen is tried next; with no
    // screen at all the popup is moved unclamped.
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = this->screen();
    if (screen) {
        // The style's frame counts in the size only once the popup is polished.
        m_popup->ensurePolished();
        const QRect area = screen->availableGeometry();
        const QSize hint = m_popup->sizeHint();
        // Left and top are clamped first and right and bottom last, so a popup larger than the
        // area ends up aligned to the right or bottom edge. Example: area x 0 to 1920, pos.x 1900,
        // hint width 200 gives 1900 + 200 > 1920, so x becomes 1720.
        if (pos.x() < area.x())
            pos.setX(area.x());
        if (pos.y() < area.y())
            pos.setY(area.y());
        if (pos.x() + hint.width() > area.x() + area.width())
            pos.setX(area.x() + area.width() - hint.width());
        if (pos.y() + hint.height() > area.y() + area.height())
            pos.setY(area.y() + area.height() - hint.height());
    }
    m_popup->move(pos);

    // Marking the current colour's cell lets showEvent give it the keyboard focus.
    if (ColorPickerItem *item = m_popup->find(m_color))
        item->setSelected(true);

    // Focus moves from the button to the popup, so arrow keys reach the popup's keyPressEvent.
    clearFocus();
    update();
    m_popup->setFocus();
    m_popup->show();
}

void QtColorPicker::paintEvent(QPaintEvent *e)
{
    // The icon pixmap is rebuilt only when m_dirty is set. It starts true and setCurrentColor sets
    // it again, so most paints reuse the icon.
    if (m_dirty) {
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
        QPixmap pix(side, side);
        pix.fill(palette().button().color());
        QPainter p(&pix);
        const int w = pix.width();
        const int h = pix.height();
        p.setPen(QPen(Qt::gray));
        p.setBrush(m_color);
        // A grey-edged square of the colour, inset 2 pixels. Example: a 16-pixel side gives
        // drawRect(2, 2, 11, 11), leaving a border in the button colour.
        p.drawRect(2, 2, w - 5, h - 5);
        p.end();
        setIcon(QIcon(pix));
        m_dirty = false;
    }
    QPushButton::paintEvent(e);
}

void QtColorPicker::popupClosed()
{
    setChecked(false);
    update();
    activateWindow();
    setFocus();
}

void QtColorPicker::insertColor(const QColor &color, const QString &text, int index)
{
    m_popup->insertColor(color, text, index);
    // Only the first insertion ever sets the current colour and text, and it emits no
    // colorChanged.
    if (!m_firstInserted) {
        m_color = color;
        setText(text);
        m_firstInserted = true;
    }
}

void QtColorPicker::setStandardColors()
{
    // All 62 colours are appended in list order after any cells that are already there.
    const QList<ColorPickerPopup::StandardColor> colors = ColorPickerPopup::standardColors();
    for (const ColorPickerPopup::StandardColor &c : colors)
        insertColor(c.color, c.name, -1);
}

QColor QtColorPicker::currentColor() const
{
    return m_color;
}

QColor QtColorPicker::color(int index) const
{
    return m_popup->color(index);
}

int QtColorPicker::columnCount() const
{
    return m_popup->columnCount();
}

void QtColorPicker::setColumnCount(int columns)
{
    m_popup->setColumnCount(columns);
}

bool QtColorPicker::colorDialogEnabled() const
{
    return m_withColorDialog;
}

void QtColorPicker::setColorDialogEnabled(bool enabled)
{
    // The popup's button is made once, by the constructor.
    m_withColorDialog = enabled;
}

void QtColorPicker::setCurrentColor(const QColor &color)
{
    // An invalid colour or the current one changes nothing and emits no signal, so the popup stays
    // open here; updateSelected's own hide closes it.
    if (color == m_color || !color.isValid())
        return;

    ColorPickerItem *item = m_popup->find(color);
    // An unknown colour gets a new cell named Custom at the end, so the item found afterwards is
    // never null.
    if (!item) {
        insertColor(color, tr("Custom"));
        item = m_popup->find(color);
    }

    m_color = color;
    setText(item->text());
    m_dirty = true;
    // Closing the popup here also covers a choice made through the colour dialog.
    m_popup->hide();
    repaint();
    item->setSelected(true);
    // Emitted only after the text and icon are updated, so receivers already see the new state.
    emit colorChanged(color);
}

QColor QtColorPicker::getColor(const QPoint &point, bool allowCustomColors)
{
    // Columns -1 give the automatic square grid. Example: 62 colours need 8 columns (7 × 7 = 49 is
    // too few, 8 × 8 = 64 is enough), and the dialog button then sits at row 7, column 6.
    ColorPickerPopup popup(-1, allowCustomColors);
    const QList<ColorPickerPopup::StandardColor> colors = ColorPickerPopup::standardColors();
    for (int i = 0; i < colors.size(); ++i)
        popup.insertColor(colors.at(i).color, colors.at(i).name, i);
    popup.move(point);
    // Blocks in a nested event loop until the popup hides.
    popup.exec();
    // Without a choice, such as after Escape, this is the colour that the first insertColor call
    // recorded.
    return popup.lastSelected();
}

// ---------------------------------------------------------------- popup

ColorPickerPopup::ColorPickerPopup(int width, bool withColorDialog, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_columns(width)
{
    setFrameStyle(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);

    if (withColorDialog) {
        m_moreButton = new ColorPickerButton(this);
        m_moreButton->setFixedWidth(24);
        m_moreButton->setFixedHeight(21);
        // The frame is drawn 2 pixels inside the 24 × 21 button, the same size as a colour cell.
        m_moreButton->setFrameRect(QRect(2, 2, 20, 17));
        connect(m_moreButton, &ColorPickerButton::clicked, this, &ColorPickerPopup::getColorFromDialog);
    }
    // An empty grid; with the dialog button, the button takes cell (0, 0).
    regenerateGrid();
}

ColorPickerPopup::~ColorPickerPopup()
{
    // Ends a running exec loop, so that loop does not outlive the popup; exec's QPointer check
    // then keeps it from writing to the freed object.
    if (m_eventLoop)
        m_eventLoop->exit();
}

ColorPickerItem *ColorPickerPopup::find(const QColor &col) const
{
    // A linear scan for exact QColor equality. Because insertColor refuses duplicates, at most one
    // cell can match.
    for (ColorPickerItem *item : m_items) {
        if (item && item->color() == col)
            return item;
    }
    return nullptr;
}

void ColorPickerPopup::insertColor(const QColor &col, const QString &text, int index)
{
    ColorPickerItem *existing = find(col);
    ColorPickerItem *lastSelectedItem = find(lastSelected());

    // A colour already present adds no cell and ignores the new text; its cell is focused and
    // marked instead.
    if (existing) {
        if (lastSelectedItem && existing != lastSelectedItem)
            lastSelectedItem->setSelected(false);
        existing->setFocus();
        existing->setSelected(true);
        return;
    }

    auto *item = new ColorPickerItem(col, text, this);
    // On the very first insertion no cell holds m_lastSelected yet, so the new cell becomes the
    // marked one and the last selected colour.
    if (lastSelectedItem) {
        lastSelectedItem->setSelected(false);
    } else {
        item->setSelected(true);
        m_lastSelected = col;
    }
    item->setFocus();
    connect(item, &ColorPickerItem::selected, this, &ColorPickerPopup::updateSelected);

    // An index out of range appends. Example: with 5 cells, index -1 or 99 both become 5.
    if (index < 0 || index > m_items.size())
        index = m_items.size();
    m_items.insert(index, item);
    // The whole layout is rebuilt, so each insertion costs a pass over every cell.
    regenerateGrid();
    update();
}

QColor ColorPickerPopup::color(int index) const
{
    if (index < 0 || index >= m_items.size())
        return QColor();
    return m_items.at(index)->color();
}

void ColorPickerPopup::exec()
{
    show();
    QEventLoop loop;
    m_eventLoop = &loop;
    // The loop ends when the popup hides or is destroyed.
    QPointer<ColorPickerPopup> self(this);
    loop.exec();
    // If the popup was destroyed while the loop ran, self is null and no member may be touched.
    if (self)
        m_eventLoop = nullptr;
}

void ColorPickerPopup::setColumnCount(int columns)
{
    m_columns = columns;
    regenerateGrid();
}

QColor ColorPickerPopup::lastSelected() const
{
    return m_lastSelected;
}

QWidget *ColorPickerPopup::widgetAt(int row, int column) const
{
    // QMap::value returns null for a missing row or column without inserting it, so gaps and the
    // end of a short last row read as empty.
    return m_widgetAt.value(row).value(column, nullptr);
}

void ColorPickerPopup::updateSelected()
{
    QLayoutItem *layoutItem;
    // The walk stops at the first null layout item. The qobject_cast skips the dialog button,
    // which is not a cell.
    for (int i = 0; (layoutItem = m_grid->itemAt(i)) != nullptr; ++i) {
        auto *item = qobject_cast<ColorPickerItem *>(layoutItem->widget());
        if (item && item != sender())
            item->setSelected(false);
    }

    if (auto *item = qobject_cast<ColorPickerItem *>(sender())) {
        m_lastSelected = item->color();
        emit selected(m_lastSelected);
    }
    // The emit above usually hides the popup already; this hide covers a receiver that does not.
    hide();
}

void ColorPickerPopup::mousePressEvent(QMouseEvent *e)
{
    // While open, a Qt::Popup also gets presses outside itself, and such a press closes it.
    if (!rect().contains(e->pos()))
        hide();
}

void ColorPickerPopup::keyPressEvent(QKeyEvent *e)
{
    // Keys arrive from the focused cell, which ignores them so they pass to its parent, or are
    // forwarded by the dialog button (arrows only). With no focused widget the position starts at
    // (0, 0).
    const int rows = m_grid->rowCount();
    const int columns = m_grid->columnCount();

    int curRow = 0;
    int curCol = 0;
    bool found = false;
    for (int r = 0; r < rows && !found; ++r) {
        for (int c = 0; c < columns && !found; ++c) {
            QWidget *w = widgetAt(r, c);
            if (w && w->hasFocus()) {
                curRow = r;
                curCol = c;
                found = true;
            }
        }
    }

    switch (e->key()) {
    // Left wraps to the end of the row above. Example: with 8 columns, (2, 0) becomes (1, 7).
    case Qt::Key_Left:
        if (curCol > 0) {
            --curCol;
        } else if (curRow > 0) {
            --curRow;
            curCol = columns - 1;
        }
        break;
    case Qt::Key_Right:
        // Right wraps to the start of the next row when the next cell is empty or the row ends.
        // Example: (0, 7) becomes (1, 0); at the end of the last row it stays put.
        if (curCol < columns - 1 && widgetAt(curRow, curCol + 1)) {
            ++curCol;
        } else if (curRow < rows - 1) {
            ++curRow;
            curCol = 0;
        }
        break;
    case Qt::Key_Up:
        // On the top row, Up jumps to the first column.
        if (curRow > 0)
            --curRow;
        else
            curCol = 0;
        break;
    case Qt::Key_Down:
        if (curRow < rows - 1) {
            if (widgetAt(curRow + 1, curCol)) {
                ++curRow;
            } else {
                // The last row may be shorter: go to its last widget.
                for (int c = 1; c < columns; ++c) {
                    // Example: 62 cells and the button fill row 7 up to column 6; Down from (6, 7)
                    // finds (7, 7) empty and lands on (7, 6).
                    if (!widgetAt(curRow + 1, c)) {
                        curCol = c - 1;
                        ++curRow;
                        break;
                    }
                }
            }
        }
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    // On the dialog button this finds no cell and does nothing, since the button handles press
    // keys itself.
    case Qt::Key_Enter: {
        auto *item = qobject_cast<ColorPickerItem *>(widgetAt(curRow, curCol));
        if (item) {
            item->setSelected(true);
            QLayoutItem *layoutItem;
            for (int i = 0; (layoutItem = m_grid->itemAt(i)) != nullptr; ++i) {
                auto *other = qobject_cast<ColorPickerItem *>(layoutItem->widget());
                if (other && other != item)
                    other->setSelected(false);
            }
            m_lastSelected = item->color();
            emit selected(m_lastSelected);
            hide();
        }
        break;
    }
    case Qt::Key_Escape:
        hide();
        break;
    default:
        // Other keys are ignored so they pass up to the popup's parent.
        e->ignore();
        break;
    }

    // Focus moves only if a widget sits at the new position; otherwise it stays where it was.
    if (QWidget *w = widgetAt(curRow, curCol))
        w->setFocus();
}

void ColorPickerPopup::hideEvent(QHideEvent *e)
{
    // Hiding ends getColor's nested loop, and hid tells the owning picker to uncheck its button.
    if (m_eventLoop)
        m_eventLoop->exit();
    activateWindow();
    setFocus();
    emit hid();
    QFrame::hideEvent(e);
}

void ColorPickerPopup::showEvent(QShowEvent *e)
{
    // Column by column: the focus ends on the marked cell found last.
    bool foundSelected = false;
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            auto *item = qobject_cast<ColorPickerItem *>(widgetAt(r, c));
            if (item && item->isSelected()) {
                item->setFocus();
                foundSelected = true;
                break;
            }
        }
    }

    // With no marked cell, the first cell gets the focus, or the popup itself when it has no
    // cells.
    if (!foundSelected) {
        if (m_items.isEmpty())
            setFocus();
        else if (QWidget *w = widgetAt(0, 0))
            w->setFocus();
    }
    QFrame::showEvent(e);
}

void ColorPickerPopup::regenerateGrid()
{
    m_widgetAt.clear();

    int columns = m_columns;
    // The smallest square that holds every cell. Example: 10 cells need 4 columns, because 3 × 3 =
    // 9 is too few.
    if (columns == -1) {
        // The smallest square that holds every cell.
        columns = 0;
        while (columns * columns < m_items.size())
            ++columns;
    }

    // A widget can hold only one layout, so the old one must go before the new one. Deleting a
    // layout leaves its widgets alive as children of the popup, ready to be added again.
    delete m_grid;
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setSpacing(0);

    int row = 0;
    int column = 0;
    for (ColorPickerItem *item : m_items) {
        m_widgetAt[row][column] = item;
        m_grid->addWidget(item, row, column);
        ++column;
        if (column == columns) {
            ++row;
            column = 0;
        }
    }

    // The dialog button takes the cell right after the last colour, which may start a new row.
    if (m_moreButton) {
        m_grid->addWidget(m_moreButton, row, column);
        m_widgetAt[row][column] = m_moreButton;
    }
    updateGeometry();
}

void ColorPickerPopup::getColorFromDialog()
{
    // A modal dialog starting from the last selected colour, with alpha allowed; Cancel gives an
    // invalid colour, and nothing happens.
    const QColor col = QColorDialog::getColor(m_lastSelected, this, QString(), QColorDialog::ShowAlphaChannel);
    if (!col.isValid())
        return;

    // Adds a Custom cell, or marks the existing cell if the colour is already in the grid.
    insertColor(col, tr("Custom"), -1);
    m_lastSelected = col;
    // In a picker this reaches setCurrentColor, which also hides the popup.
    emit selected(col);
}

QList<ColorPickerPopup::StandardColor> ColorPickerPopup::standardColors()
{
    // Six hues from bright to very dark, then the greys.
    return {
        {QColor(255, 192, 192), tr("Bright red")},
        {QColor(255, 128, 128), tr("Bright red")},
        {QColor(255, 64, 64), tr("Bright red")},
        {QColor(255, 32, 32), tr("Red")},
        {QColor(255, 0, 0), tr("Red")},
        {QColor(192, 0, 0), tr("Red")},
        {QColor(128, 0, 0), tr("Dark red")},
        {QColor(64, 0, 0), tr("Dark red")},
        {QColor(32, 0, 0), tr("Very dark red")},

        {QColor(255, 255, 192), tr("Bright yellow")},
        {QColor(255, 255, 128), tr("Bright yellow")},
        {QColor(255, 255, 64), tr("Bright yellow")},
        {QColor(255, 255, 32), tr("Yellow")},
        {QColor(255, 255, 0), tr("Yellow")},
        {QColor(192, 192, 0), tr("Yellow")},
        {QColor(128, 128, 0), tr("Dark yellow")},
        {QColor(64, 64, 0), tr("Dark yellow")},
        {QColor(32, 32, 0), tr("Very dark yellow")},

        {QColor(192, 255, 192), tr("Bright green")},
        {QColor(128, 255, 128), tr("Bright green")},
        {QColor(64, 255, 64), tr("Bright green")},
        {QColor(32, 255, 32), tr("Green")},
        {QColor(0, 255, 0), tr("Green")},
        {QColor(0, 192, 0), tr("Green")},
        {QColor(0, 128, 0), tr("Dark green")},
        {QColor(0, 64, 0), tr("Dark green")},
        {QColor(0, 32, 0), tr("Very dark green")},

        {QColor(192, 255, 255), tr("Bright cyan")},
        {QColor(128, 255, 255), tr("Bright cyan")},
        {QColor(64, 255, 255), tr("Bright cyan")},
        {QColor(32, 255, 255), tr("Cyan")},
        {QColor(0, 255, 255), tr("Cyan")},
        {QColor(0, 192, 192), tr("Cyan")},
        {QColor(0, 128, 128), tr("Dark cyan")},
        {QColor(0, 64, 64), tr("Dark cyan")},
        {QColor(0, 32, 32), tr("Very dark cyan")},

        {QColor(192, 192, 255), tr("Bright blue")},
        {QColor(128, 128, 255), tr("Bright blue")},
        {QColor(64, 64, 255), tr("Bright blue")},
        {QColor(32, 32, 255), tr("Blue")},
        {QColor(0, 0, 255), tr("Blue")},
        {QColor(0, 0, 192), tr("Blue")},
        {QColor(0, 0, 128), tr("Dark blue")},
        {QColor(0, 0, 64), tr("Dark blue")},
        {QColor(0, 0, 32), tr("Very dark blue")},

        {QColor(255, 192, 255), tr("Bright magenta")},
        {QColor(255, 128, 255), tr("Bright magenta")},
        {QColor(255, 64, 255), tr("Bright magenta")},
        {QColor(255, 32, 255), tr("Magenta")},
        {QColor(255, 0, 255), tr("Magenta")},
        {QColor(192, 0, 192), tr("Magenta")},
        {QColor(128, 0, 128), tr("Dark magenta")},
        {QColor(64, 0, 64), tr("Dark magenta")},
        {QColor(32, 0, 32), tr("Very dark magenta")},

        {QColor(255, 255, 255), tr("White")},
        {QColor(224, 224, 224), tr("Light gray")},
        {QColor(192, 192, 192), tr("Light gray")},
        {QColor(160, 160, 160), tr("Gray")},
        {QColor(128, 128, 128), tr("Gray")},
        {QColor(64, 64, 64), tr("Dark gray")},
        {QColor(32, 32, 32), tr("Very dark gray")},
        {QColor(0, 0, 0), tr("Black")},
    };
}

// ---------------------------------------------------------------- cell

ColorPickerItem::ColorPickerItem(const QColor &color, const QString &text, QWidget *parent)
    : QFrame(parent), m_color(color), m_text(text)
{
    // paintEvent covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(m_text);
    // The same 24 × 21 size as the dialog button, so the grid stays even.
    setFixedWidth(24);
    setFixedHeight(21);
}

ColorPickerItem::~ColorPickerItem() = default;

QColor ColorPickerItem::color() const
{
    return m_color;
}

QString ColorPickerItem::text() const
{
    return m_text;
}

bool ColorPickerItem::isSelected() const
{
    return m_selected;
}

void ColorPickerItem::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void ColorPickerItem::setColor(const QColor &color, const QString &text)
{
    m_color = color;
    m_text = text;
    setToolTip(m_text);
    update();
}

void ColorPickerItem::mouseMoveEvent(QMouseEvent *)
{
    // Moving the pointer moves the keyboard focus to the cell, so its focus frame follows the
    // pointer.
    setFocus();
    update();
}

void ColorPickerItem::mouseReleaseEvent(QMouseEvent *)
{
    // Only a mouse release chooses a cell; the popup's updateSelected receives the signal.
    setSelected(true);
    emit selected();
}

void ColorPickerItem::mousePressEvent(QMouseEvent *)
{
    setFocus();
    update();
}

void ColorPickerItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();

    // From the outside in: a grey frame 1 pixel in when the cell is marked, a black border 3
    // pixels in and the colour from 4 pixels in. Example: a 24 × 21 cell fills a 16 × 13 colour
    // area at (4, 4).
    p.fillRect(0, 0, w, h, palette().window());
    p.setPen(QPen(Qt::gray, 0, Qt::SolidLine));
    if (m_selected)
        p.drawRect(1, 1, w - 3, h - 3);

    p.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    p.drawRect(3, 3, w - 7, h - 7);
    p.fillRect(QRect(4, 4, w - 8, h - 8), QBrush(m_color));

    if (hasFocus())
        p.drawRect(0, 0, w - 1, h - 1);
}

// ---------------------------------------------------------------- three dots

ColorPickerButton::ColorPickerButton(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorPickerButton::mousePressEvent(QMouseEvent *)
{
    // Looks pressed until release, which restores the frame and emits clicked.
    setFrameShadow(QFrame::Sunken);
    update();
}

void ColorPickerButton::mouseMoveEvent(QMouseEvent *)
{
    setFocus();
    update();
}

void ColorPickerButton::mouseReleaseEvent(QMouseEvent *)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    repaint();
    emit clicked();
}

static bool isArrowKey(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

static bool isPressKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

void ColorPickerButton::keyPressEvent(QKeyEvent *e)
{
    if (isArrowKey(e->key())) {
        // Arrow keys go to the popup, so grid navigation also works while the button has focus.
        QCoreApplication::sendEvent(parent(), e);
    } else if (isPressKey(e->key())) {
        // Press keys look pressed on key down and click on key up, like the mouse.
        setFrameShadow(QFrame::Sunken);
        update();
    } else {
        QFrame::keyPressEvent(e);
    }
}

void ColorPickerButton::keyReleaseEvent(QKeyEvent *e)
{
    if (isArrowKey(e->key())) {
        QCoreApplication::sendEvent(parent(), e);
    } else if (isPressKey(e->key())) {
        setFrameShadow(QFrame::Raised);
        repaint();
        emit clicked();
    } else {
        QFrame::keyReleaseEvent(e);
    }
}

void ColorPickerButton::focusInEvent(QFocusEvent *e)
{
    setFrameShadow(QFrame::Raised);
    update();
    QFrame::focusInEvent(e);
}

void ColorPickerButton::focusOutEvent(QFocusEvent *e)
{
    setFrameShadow(QFrame::Raised);
    update();
    QFrame::focusOutEvent(e);
}

void ColorPickerButton::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());

    const QRect r = rect();
    // The dots shift 2 pixels right and down while sunken, so the button looks pressed.
    const int offset = frameShadow() == Sunken ? 2 : 0;
    // Three small dots around the centre, 4 pixels apart. Example: a width of 24 gives cx 11, with
    // dots at x 7, 11 and 15.
    const int cx = (r.width() - 1) / 2;
    const int cy = (r.height() - 1) / 2;

    p.setPen(QPen(palette().text(), 1));
    p.drawRect(cx + offset - 4, cy + offset, 1, 1);
    p.drawRect(cx + offset, cy + offset, 1, 1);
    p.drawRect(cx + offset + 4, cy + offset, 1, 1);
    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 0, Qt::SolidLine));
        p.drawRect(0, 0, r.width() - 1, r.height() - 1);
    }
    p.end();

    QFrame::paintEvent(e);
}
