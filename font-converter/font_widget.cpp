/*
 * Presents the font's glyphs as a flat three-column table whose rows are positions in the font's
 * sorted character list, inside a widget with a name field and add and remove buttons. Editing the
 * Code or Character cell moves the glyph to another code point, which can reorder rows. Adding and
 * removing rows wrap the model's row signals in the font's change bracket. FontWidget turns
 * selection into rowSelected and user edits of the name into nameChanged.
 */
#include "font_widget.h"

#include "code-text.h"
#include "font.h"
#include "glyph_editor_resources.h"
#include "table-rows.h"
#include "ui_font_widget.h"

#include <QApplication>
#include <QBitmap>
#include <QLoggingCategory>
#include <QPalette>
#include <QPixmap>

Q_LOGGING_CATEGORY(lcFontTable, "glyphkiln.fonttable")

namespace {

const int PictureSize = 32;     // largest picture in the Image column
const int PictureMargin = 4;    // room around it in the size hint

} // namespace

FontModel::FontModel(Font *font, QObject *parent)
    : QAbstractItemModel(parent), font(font), glyphFont(QStringLiteral("Code2000"), 12)
{
}

QModelIndex FontModel::index(int row, int column, const QModelIndex &parent) const
{
    // Rows outside the character list and columns beyond Image yield an invalid index; there are
    // no child items.
    if (parent.isValid() || !font->containsIndex(row) || column < 0 || column > ImageColumn)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex FontModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int FontModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : font->characterList().size();
}

int FontModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant FontModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !font->containsIndex(index.row()) || index.column() > ImageColumn)
        return QVariant();
    const QChar code = font->codepoint(index.row());
    switch (role) {
    case Qt::ToolTipRole:
        return codeName(code);
    case Qt::FontRole:
        return index.column() == CharacterColumn ? QVariant(glyphFont) : QVariant();
    case Qt::DisplayRole:
        if (index.column() == CodeColumn)
            return codeText(code);
        if (index.column() == CharacterColumn)
            return QString(code);
        return QVariant();
    case Qt::DecorationRole:
        return index.column() == ImageColumn ? picture(index.row()) : QVariant();
    case Qt::SizeHintRole:
        // The hint is the picture plus the margin, capped at 36: an 8 x 16 image asks for 12 x 20,
        // a 48 x 48 one for 36 x 36.
        if (index.column() == ImageColumn) {
            const QImage &image = font->at(code)->image;
            return QSize(qMin(image.width() + PictureMargin, PictureSize + PictureMargin),
                         qMin(image.height() + PictureMargin, PictureSize + PictureMargin));
        }
        return QVariant();
    default:
        return QVariant();
    }
}

// The glyph's ink in the text colour on a transparent ground, at most
// 32 x 32 pixels.
QVariant FontModel::picture(int row) const
{
    QImage image = font->at(font->codepoint(row))->image;
    if (image.isNull())
        return QVariant();
    // Larger images shrink to fit 32 x 32 keeping their shape, e.g. 64 x 48 becomes 32 x 24.
    if (image.width() > PictureSize || image.height() > PictureSize)
        image = image.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    QPixmap pixmap(image.size());
    pixmap.fill(QApplication::palette().color(QPalette::Active, QPalette::Text));
    pixmap.setMask(QBitmap::fromImage(image, Qt::MonoOnly | Qt::ThresholdDither));
    return pixmap;
}

bool FontModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !font->containsIndex(index.row()))
        return false;
    const QString text = value.toString();
    int code = -1;
    if (index.column() == CodeColumn) {
        code = text.isEmpty() ? -1 : parseCodeText(text);
        // 65535 is no character; the last code a glyph may take is 65534.
        if (code < 0 || code > 0xFFFE)
            return false;
    } else if (index.column() == CharacterColumn) {
        // Only a single UTF-16 unit is accepted, so a character outside the Basic Multilingual
        // Plane, which takes two, is refused.
        if (text.size() != 1)
            return false;
        code = text.at(0).unicode();
    } else {
        return false;
    }
    const QChar old = font->codepoint(index.row());
    // Entering the glyph's own code counts as success without a move.
    if (code == old.unicode())
        return true;
    if (!font->moveGlyph(old, QChar(code))) {
        qCDebug(lcFontTable, "Codepoint U+%04X already in font\n", code);
        return false;
    }
    const int last = rowCount() - 1;
    // A moved glyph changes place in the sorted list and the rows between its old and new place
    // shift, so every cell is reported as changed.
    emit dataChanged(this->index(0, 0), this->index(last, ImageColumn));
    return true;
}

QVariant FontModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    switch (section) {
    case CodeColumn: return tr("Code");
    case CharacterColumn: return tr("Character");
    case ImageColumn: return tr("Image");
    default: return QVariant();
    }
}

bool FontModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (count != 1 || parent.isValid() || !font->containsIndex(row))
        return false;
    const QChar code = font->codepoint(row);
    // The font bracket opens first so views hear mapAboutToChange before the model's removal
    // signals; beginRemoveRows precedes the deletion because the row must still exist then, and
    // deleteGlyph's nested bracket sends nothing.
    font->beginChange();
    beginRemoveRows(QModelIndex(), row, row);
    font->deleteGlyph(code);
    endRemoveRows();
    font->endChange();
    return true;
}

Qt::ItemFlags FontModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == CodeColumn || index.column() == CharacterColumn)
        result |= Qt::ItemIsEditable;
    return result;
}

void FontModel::refresh()
{
    // A reset with nothing between makes views drop and re-read every row after changes made
    // outside the model.
    beginResetModel();
    endResetModel();
}

// The first free code after the run of consecutive codes that holds the row,
// wrapping from U+FFFF to U+0000; -1 when every code is taken. *newRow is
// where the code keeps the table sorted.
int FontModel::newCode(int row, int *newRow) const
{
    const QList<QChar> &codes = font->characterList();
    const int count = codes.size();
    // An empty font gets the space character as its first glyph.
    if (count == 0) {
        *newRow = 0;
        return 0x20;
    }
    // The walk follows the run of consecutive codes from the row: with codes 0x41, 0x42, 0x44 and
    // row 0 it passes 0x42 and returns 0x43 with newRow 2.
    int i = (row >= 0 && row < count) ? row : 0;
    for (int step = 0; step < 0x10000; ++step) {
        const int code = codes.at(i).unicode();
        if (code == 0xFFFF) {
            // At 0xFFFF the search wraps: code 0 is used if free, otherwise the run starting at
            // row 0 is followed.
            if (codes.at(0).unicode() != 0) {
                *newRow = 0;
                return 0;
            }
            i = 0;
            continue;
        }
        if (i + 1 >= count || codes.at(i + 1).unicode() != code + 1) {
            *newRow = i + 1;
            return code + 1;
        }
        ++i;
    }
    // The step limit ends the walk with -1 once the codes have gone all the way around.
    return -1;
}

int FontModel::insertGlyphAfterRow(int row)
{
    int newRow = -1;
    const int code = newCode(row, &newRow);
    if (code < 0)
        return -1;
    font->beginChange();
    // As in removeRows, the font bracket encloses the model's insert signals, and newRow from
    // newCode matches where the map puts the new key.
    beginInsertRows(QModelIndex(), newRow, newRow);
    font->add(QChar(code));
    endInsertRows();
    font->endChange();
    return newRow;
}

FontWidget::FontWidget(Font *font, QWidget *parent)
    : QWidget(parent), m_font(font), m_model(new FontModel(font, this)), m_ui(new Ui::FontWidget)
{
    initGlyphEditorResources();
    m_ui->setupUi(this);
    m_ui->m_tv_font->setModel(m_model);
    // The selection model exists only once the model is set, so this connection must follow
    // setModel.
    connect(m_ui->m_tv_font->selectionModel(), &QItemSelectionModel::currentChanged,
            this, &FontWidget::onItemSelected);
    connect(m_ui->m_tb_plus, &QToolButton::clicked, this, &FontWidget::plusClicked);
    connect(m_ui->m_tb_minus, &QToolButton::clicked, this, &FontWidget::minusClicked);
    // textEdited fires only for user edits, so setName does not echo back as nameChanged.
    connect(m_ui->m_le_name, &QLineEdit::textEdited, this, &FontWidget::nameChanged);
}

FontWidget::~FontWidget()
{
    delete m_ui;
}

void FontWidget::setName(const QString &name)
{
    m_ui->m_le_name->setText(name);
}

QString FontWidget::name() const
{
    return m_ui->m_le_name->text();
}

void FontWidget::selectRow(int row)
{
    selectTableRow(m_ui->m_tv_font, row);
}

void FontWidget::fontChanged()
{
    m_model->refresh();
}

void FontWidget::selectCodepoint(QChar ch)
{
    selectRow(m_font->indexOf(ch));
}

void FontWidget::onItemSelected(const QModelIndex &current, const QModelIndex &)
{
    emit rowSelected(m_font->codepoint(current.isValid() ? current.row() : -1));
}

int FontWidget::currentRow() const
{
    return currentTableRow(m_ui->m_tv_font);
}

void FontWidget::plusClicked()
{
    const int row = m_model->insertGlyphAfterRow(currentRow());
    if (row >= 0)
        selectRow(row);
}

void FontWidget::minusClicked()
{
    const int row = currentRow();
    if (!m_model->removeRows(row, 1))
        return;
    const int count = m_model->rowCount();
    // The same row now holds the next glyph; when the last row went, the new last row is selected,
    // e.g. removing row 4 of 5 selects row 3.
    if (row < count)
        selectRow(row);
    else if (count > 0)
        selectRow(count - 1);
}
