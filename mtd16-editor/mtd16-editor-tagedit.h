#ifndef MTD16_EDITOR_TAGEDIT_H
#define MTD16_EDITOR_TAGEDIT_H

#include <QAbstractItemModel>
#include <QComboBox>

namespace MTD16 {

class Item;
class TagValidator;

// The data types a tag code can have, as the rows of the tag chooser. The
// list offers rows 0-12; rows 13-15 (Request, Answer, Message) are answered
// too and become current when a typed code has that type. Every row's edit
// text is the text typed in the chooser, so that changing the current row
// leaves the typed text in place.
class EditorTagModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Rows answered by data(); rowCount() offers the first 13 of them.
    static const int AnsweredRows = 16;
    static const int OfferedRows = 13;

    explicit EditorTagModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setEditData(const QString &text);

    // The data type of a row; the row of a data type, -1 when it has none.
    static unsigned rowDataType(int row);
    static int dataTypeRow(unsigned dataType);

private:
    QString editText;
};

// The tag code chooser: an editable combo box whose list picks the data type
// (the code's top bits) while the rest of the code is typed in hexadecimal.
class EditorTagEdit : public QComboBox
{
    Q_OBJECT

public:
    explicit EditorTagEdit(QWidget *parent = nullptr);

    // Validates for this entry (clashes with its siblings).
    void setItem(const Item *item);
    void setTag(const QString &text);
    // The typed code with "0x" in front; empty when nothing is typed.
    QString tag() const;
    bool hasAcceptableInput() const;

signals:
    void message(const QString &text);

private slots:
    void onCurrentIndexChanged(int row);
    void onEditTextChanged(const QString &text);

private:
    bool readTag(unsigned *code) const;

    EditorTagModel *tagModel;
    TagValidator *validator = nullptr;
    // Set while the two slots change the box, so they ignore their own changes.
    bool updating = true;
};

} // namespace MTD16

#endif // MTD16_EDITOR_TAGEDIT_H
