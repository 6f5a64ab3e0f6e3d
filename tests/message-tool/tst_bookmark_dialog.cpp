// The bookmark dialog on a model of a bookmark list: its form, the editor's
// states and enabled buttons, New, Delete, Up and Down, Apply and Revert,
// the message check with its marked error span, icons from the chooser and
// from drops, the shortcut field, and the list and name table replaced
// while the dialog is open. With VZ_SCREENSHOT set to a file name the
// dialog is saved there (for example under xvfb-run).
#include "bookmark-dialog.h"
#include "bookmark-list.h"
#include "bookmark-model.h"
#include "keysequence-edit.h"
#include "style-settings.h"

#include "mtd16-lut.h"
#include "sim-messages.h"

#include "dialog_answers.h"
#include "form_check.h"
#include "special_file.h"
#include "test_files.h"
#include "window_shot.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QGroupBox>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

using FormCheck::child;

// What the main window does for the dialog: owns the list, its model and
// the name table, and replaces them while the dialog stays open.
struct Owner
{
    // The three are held by unique_ptr, so replacing or resetting Owner deletes them; the dialog
    // only gets raw pointers, through setModel and the name-table function.
    std::unique_ptr<BookmarkList> list;
    std::unique_ptr<BookmarkModel> model;
    std::unique_ptr<MTD16::TagDataLut> table;

    // A new list of bookmarks named by the letters, each with a message.
    void install(BookmarkDialog *dialog, const QString &letters)
    {
        // The whole new list is built before anything of the old one is touched.
        auto newList = std::make_unique<BookmarkList>();
        for (int i = 0; i < letters.size(); ++i) {
            auto *a = new QAction(QString(letters.at(i)));
            // Each bookmark's message sets tag 1005 to its index: "ABCD" gives C the data
            // "1005=2".
            a->setData(QStringLiteral("1005=%1").arg(i));
            newList->addAction(a, -1);
        }
        // Marked clean so the fresh list counts as unmodified; apply() expects exactly one
        // dirtyChanged and revert() expects no dirty flag.
        newList->setClean();
        // The model keeps the raw pointer; it stays valid when newList is moved below, since the
        // move passes ownership and not the object.
        auto newModel = std::make_unique<BookmarkModel>(newList.get());
        // Without a dialog only the owned objects are replaced.
        if (dialog)
            dialog->setModel(newModel.get());
        // The old ones go only after the dialog has the new model.
        list = std::move(newList);
        // These two assignments delete the previous list and model, and with the list its actions;
        // replacedWhileOpen sees that through a QPointer.
        model = std::move(newModel);
    }

    void loadDefinitions()
    {
        // The tree from Sim::definitions belongs to the caller, so root frees it when this
        // returns; only the table built from it is kept.
        std::unique_ptr<MTD16::Item> root(Sim::definitions());
        table = std::make_unique<MTD16::TagDataLut>(root.get());
    }

    // One character per bookmark, "-" for an empty text: New without a selection on "ABCD" gives
    // "-ABCD".
    QString texts() const
    {
        QString s;
        for (int i = 0; i < list->count(); ++i)
            s += list->action(i)->text().isEmpty() ? QStringLiteral("-") : list->action(i)->text();
        return s;
    }
};

// An image file of the given size and format; returns its path.
QString imageFile(const QTemporaryDir &dir, const QString &name, const QSize &size, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    // A failed save ends the whole run through qFatal, not just the current test.
    if (!image.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The bytes of a BMP file whose header announces width by height but that
// holds no pixels: reading the header is cheap, decoding it would not be.
QByteArray hugeBmpHeader(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    // A 4 by 4 BMP is encoded into memory only to get a valid header to patch.
    small.save(&buffer, "BMP");
    // The first 54 bytes of a BMP are its 14-byte file header and 40-byte info header, so the
    // pixels are dropped and the file is header only.
    QByteArray header = bytes.left(54);
    // Writes v as four little-endian bytes: 5000 is 0x1388 and becomes 0x88, 0x13, 0, 0.
    const auto put = [&](int at, qint32 v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char((v >> (8 * i)) & 0xff);
    };
    // In the info header the width sits at offset 18 and the height at 22.
    put(18, width);
    put(22, height);
    return header;
}

// Data as a drop from another program brings it: encoded bytes of one image
// type, offered also as a picture object that is decoded only when asked
// for (and counted).
class ForeignImageData : public QMimeData
{
public:
    ForeignImageData(const QString &format, const QByteArray &bytes) : m_format(format), m_bytes(bytes) {}

    // Mutable because retrieveData is const; each request for the decoded picture adds one.
    mutable int decodes = 0;

    // The decoded-picture type is left out of the list while hasFormat still answers yes for it,
    // so it is produced only for code that asks for it by name.
    QStringList formats() const override { return {m_format, QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString &format) const override
    {
        return formats().contains(format) || format == QLatin1String("application/x-qt-image");
    }

protected:
    // The decoded picture is counted and made from the bytes; the own format gives the bytes
    // untouched; anything else, such as the URLs set through setUrls, comes from the base class.
    QVariant retrieveData(const QString &format, QVariant::Type type) const override
    {
        if (format == QLatin1String("application/x-qt-image")) {
            ++decodes;
            return QImage::fromData(m_bytes);
        }
        if (format == m_format)
            return m_bytes;
        return QMimeData::retrieveData(format, type);
    }

private:
    QString m_format;
    QByteArray m_bytes;
};

// The character format of the message field at a position.
QTextCharFormat formatAt(QPlainTextEdit *edit, int position)
{
    QTextCursor c(edit->document());
    c.setPosition(position);
    // A selection of the one character at position: charFormat then gives that character's format,
    // since it reads the character before the cursor.
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

bool markedAsError(const QTextCharFormat &f)
{
    // All four properties must match; an underline alone, or a colour alone, counts as not marked.
    return f.underlineStyle() == QTextCharFormat::SpellCheckUnderline && f.underlineColor() == QColor(255, 0, 0)
           && f.foreground().color() == QColor(128, 0, 0) && f.foreground().style() == Qt::SolidPattern;
}

} // namespace

// Each test gets from init a shown dialog over bookmarks A to D with no name table; cleanup tears
// them down again.
class TestBookmarkDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void tabOrder();
    void mnemonics_data();
    void mnemonics();
    void states_data();
    void states();
    void newDeleteUpDown();
    void apply();
    void applySeparator();
    void tooltipPlaceholder();
    void revert();
    void verdict_data();
    void verdict();
    void loadingIsNoEdit();
    void chooseIcon_data();
    void chooseIcon();
    void chooserCancelled();
    void drops_data();
    void drops();
    void shortcutField();
    void replacedWhileOpen();
    void style();
    void screenshot();

private:
    QListView *view() { return child<QListView>(d.get(), "m_lv_bookmarks"); }
    QPlainTextEdit *message() { return child<QPlainTextEdit>(d.get(), "m_te_message"); }
    QLineEdit *text() { return child<QLineEdit>(d.get(), "m_le_text"); }
    // A negative row clears the selection only; any other row becomes the current index, which the
    // view also selects.
    void select(int row)
    {
        if (row < 0)
            view()->selectionModel()->clearSelection();
        else
            view()->setCurrentIndex(owner.model->index(row, 0));
    }
    // isEnabled is false too when an ancestor such as the edit group is disabled.
    bool enabled(const char *name) { return child<QWidget>(d.get(), name)->isEnabled(); }

    Owner owner;
    std::unique_ptr<BookmarkDialog> d;
    std::unique_ptr<QTemporaryDir> dir;
};

void TestBookmarkDialog::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("kzmsgui"));
}

void TestBookmarkDialog::init()
{
    // Clears what earlier tests stored, such as Bookmarks/LastIconPath, so the chooser starts from
    // its default folder.
    QSettings().clear();
    dir = std::make_unique<QTemporaryDir>(TestFiles::tempBase("bookmarks"));
    QVERIFY(dir->isValid());
    // chooseIcon expects the chooser to open in this folder while no last icon path is stored.
    QVERIFY(QDir::home().mkpath(QStringLiteral("Documents")));
    d = std::make_unique<BookmarkDialog>();
    // The table is read through this function at each call, so loadDefinitions or a reset later
    // takes effect without telling the dialog; replacedWhileOpen relies on that.
    d->setNameTable([this] { return owner.table.get(); });
    owner.install(d.get(), QStringLiteral("ABCD"));
    d->show();
    // The focus and key tests need the window mapped before they start.
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
}

void TestBookmarkDialog::cleanup()
{
    // The dialog goes first, so it never holds a model whose list has already been deleted.
    d.reset();
    owner = Owner();
    dir.reset();
}

void TestBookmarkDialog::form()
{
    QCOMPARE(d->objectName(), QStringLiteral("BookmarkDialog"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Bookmarks"));
    QVERIFY(d->acceptDrops());
    QVERIFY(!d->isModal());
    BookmarkDialog fresh;
    // A dialog that was never shown keeps the size it was built with; d has been shown and may
    // have been resized.
    QCOMPARE(fresh.size(), QSize(683, 394));
    QCOMPARE(child<QSplitter>(d.get(), "m_splitter")->handleWidth(), 12);
    QCOMPARE(child<QGroupBox>(d.get(), "m_grp_edit")->title(), QStringLiteral("Bookmark"));

    QListView *lv = view();
    QVERIFY(lv->dragEnabled());
    QCOMPARE(lv->dragDropMode(), QAbstractItemView::InternalMove);
    QCOMPARE(lv->defaultDropAction(), Qt::MoveAction);
    QCOMPARE(lv->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(lv->iconSize(), QSize(16, 16));
    QVERIFY(lv->uniformItemSizes());

    struct Button
    {
        const char *name;
        const char *text;
        const char *shortcut;
        bool icon;
    };
    // An empty shortcut string makes an empty key sequence, so those buttons must have none; only
    // the icon chooser expects no icon.
    const Button buttons[] = {
        {"m_pb_up", "Up", "", true},          {"m_pb_down", "Down", "Ctrl+Down", true},
        {"m_pb_new", "New", "Ins", true},     {"m_pb_delete", "Delete", "Del", true},
        {"m_pb_clear_shortcut", "Clear", "", true}, {"m_pb_icon", "...", "", false},
        {"m_pb_apply", "Apply", "", true},    {"m_pb_revert", "Revert", "", true},
    };
    for (const Button &b : buttons) {
        auto *w = child<QAbstractButton>(d.get(), b.name);
        QCOMPARE(w->text(), QLatin1String(b.text));
        QCOMPARE(w->shortcut(), QKeySequence(QLatin1String(b.shortcut)));
        // The icons come from the resources: a missing one leaves a blank.
        QVERIFY2(w->icon().isNull() != b.icon, b.name);
    }
    QCOMPARE(child<QToolButton>(d.get(), "m_pb_icon")->minimumSize(), QSize(32, 32));
    QCOMPARE(child<QToolButton>(d.get(), "m_pb_icon")->maximumSize(), QSize(32, 32));
    // Nothing is loaded yet, so there is no shortcut to clear.
    QVERIFY(!enabled("m_pb_clear_shortcut"));
    QVERIFY(message()->tabChangesFocus());
    QCOMPARE(message()->lineWrapMode(), QPlainTextEdit::NoWrap);

    // All three warning and message labels point at the message field.
    const QList<QPair<const char *, const char *>> labels = {
        {"m_lbl_text", "m_le_text"}, {"m_lbl_tooltip", "m_le_tooltip"}, {"m_lbl_icon", "m_pb_icon"},
        {"m_lbl_shortcut", "m_ksq_shortcut"}, {"m_lbl_warning_icon", "m_te_message"},
        {"m_lbl_warning_text", "m_te_message"}, {"m_lbl_message", "m_te_message"}};
    for (const auto &l : labels) {
        QWidget *buddy = child<QLabel>(d.get(), l.first)->buddy();
        // A label without a buddy gives an empty name and fails the comparison.
        QCOMPARE(buddy ? buddy->objectName() : QString(), QLatin1String(l.second));
    }
    // The "&" marks the Alt letter; the shortcut label has none.
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_text")->text(), QStringLiteral("Te&xt:"));
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_tooltip")->text(), QStringLiteral("Tool &tip:"));
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_icon")->text(), QStringLiteral("&Icon:"));
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_shortcut")->text(), QStringLiteral("Shortcut:"));
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_message")->text(), QStringLiteral("&Message:"));
}

void TestBookmarkDialog::tabOrder()
{
    const QStringList expected = {"m_lv_bookmarks", "m_pb_up", "m_pb_down", "m_pb_new", "m_pb_delete", "m_le_text",
                                  "m_le_tooltip", "m_pb_icon", "m_ksq_shortcut", "m_pb_apply", "m_pb_revert"};
    QCOMPARE(FormCheck::focusOrder(d.get(), expected), expected);
}

void TestBookmarkDialog::mnemonics_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    // Each key is the letter marked by "&" in that field's label.
    QTest::newRow("text") << int(Qt::Key_X) << "m_le_text";
    QTest::newRow("tool tip") << int(Qt::Key_T) << "m_le_tooltip";
    QTest::newRow("message") << int(Qt::Key_M) << "m_te_message";
}

// Alt and a label's underlined letter take the focus to that label's field.
void TestBookmarkDialog::mnemonics()
{
    QFETCH(int, key);
    QFETCH(QString, field);
    // A loaded bookmark enables the edit group; disabled fields could not take the focus.
    select(0);
    // Alt shortcuts reach only the active window.
    QApplication::setActiveWindow(d.get());
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    view()->setFocus();
    QTest::keyClick(d.get(), Qt::Key(key), Qt::AltModifier);
    // The focus may move after the key event returns, so the comparison is retried; no focus
    // widget gives an empty name.
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), field);
}

void TestBookmarkDialog::states_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("modify");
    // Enabled: group box, Apply, Revert, list, Up, Down, Delete, New.
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty list") << "" << -1 << false << "---L---N";
    QTest::newRow("nothing selected") << "ABCD" << -1 << false << "---L---N";
    // At the top Up is off and Down on; "last row" is the mirror case and "only row" has both off.
    QTest::newRow("first row") << "ABCD" << 0 << false << "G--L-DXN";
    QTest::newRow("middle row") << "ABCD" << 2 << false << "G--LUDXN";
    QTest::newRow("last row") << "ABCD" << 3 << false << "G--LU-XN";
    QTest::newRow("only row") << "A" << 0 << false << "G--L--XN";
    // An unapplied edit turns off the list and all its buttons, New included, and turns on Apply
    // and Revert.
    QTest::newRow("modified") << "ABCD" << 1 << true << "GAR-----";
}

void TestBookmarkDialog::states()
{
    QFETCH(QString, letters);
    QFETCH(int, row);
    QFETCH(bool, modify);
    QFETCH(QString, expected);

    // Replaces the list init installed, so rows refer to these letters.
    owner.install(d.get(), letters);
    // Deselecting leaves the editor empty, whatever was selected before.
    if (!letters.isEmpty())
        select(0);
    select(row);
    if (modify)
        QTest::keyClicks(text(), QStringLiteral("x"));

    QString actual;
    actual += child<QGroupBox>(d.get(), "m_grp_edit")->isEnabled() ? "G" : "-";
    actual += enabled("m_pb_apply") ? "A" : "-";
    actual += enabled("m_pb_revert") ? "R" : "-";
    actual += enabled("m_lv_bookmarks") ? "L" : "-";
    actual += enabled("m_pb_up") ? "U" : "-";
    actual += enabled("m_pb_down") ? "D" : "-";
    actual += enabled("m_pb_delete") ? "X" : "-";
    actual += enabled("m_pb_new") ? "N" : "-";
    QCOMPARE(actual, expected);
}

void TestBookmarkDialog::newDeleteUpDown()
{
    auto *newButton = child<QToolButton>(d.get(), "m_pb_new");

    // Without selection New puts an empty bookmark at the top and loads it.
    select(-1);
    QTest::mouseClick(newButton, Qt::LeftButton);
    QCOMPARE(owner.texts(), QStringLiteral("-ABCD"));
    QCOMPARE(d->currentIndex().row(), 0);
    QVERIFY(child<QGroupBox>(d.get(), "m_grp_edit")->isEnabled());
    QVERIFY(text()->text().isEmpty());
    QVERIFY(!owner.list->action(0)->isSeparator());

    // With a selection it goes in front of the selected bookmark.
    select(3);
    // Row 3 of "-ABCD" is C, so the new bookmark goes in front of it as row 3.
    QTest::mouseClick(newButton, Qt::LeftButton);
    QCOMPARE(owner.texts(), QStringLiteral("-AB-CD"));
    QCOMPARE(d->currentIndex().row(), 3);

    // Delete takes the selected one without asking.
    QTest::mouseClick(child<QToolButton>(d.get(), "m_pb_delete"), Qt::LeftButton);
    QCOMPARE(owner.texts(), QStringLiteral("-ABCD"));
    const QModelIndex after = d->currentIndex();
    // Either outcome is allowed after a delete: the editor shows whatever is current, or stays
    // empty and disabled if nothing is.
    QCOMPARE(text()->text(), after.isValid() ? owner.list->action(after.row())->text() : QString());
    QCOMPARE(child<QGroupBox>(d.get(), "m_grp_edit")->isEnabled(), after.isValid());

    // Up and Down move the selected bookmark and keep it selected.
    select(2);
    QTest::mouseClick(child<QToolButton>(d.get(), "m_pb_up"), Qt::LeftButton);
    QCOMPARE(owner.texts(), QStringLiteral("-BACD"));
    QCOMPARE(d->currentIndex().row(), 1);
    QCOMPARE(text()->text(), QStringLiteral("B"));
    QTest::mouseClick(child<QToolButton>(d.get(), "m_pb_down"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(d.get(), "m_pb_down"), Qt::LeftButton);
    QCOMPARE(owner.texts(), QStringLiteral("-ACBD"));
    QCOMPARE(d->currentIndex().row(), 3);
    QCOMPARE(text()->text(), QStringLiteral("B"));
    QCOMPARE(view()->selectionModel()->selectedRows().size(), 1);
    // Moves alone mark the list modified.
    QVERIFY(owner.list->isDirty());
}

void TestBookmarkDialog::apply()
{
    select(1);
    QSignalSpy changed(d.get(), &BookmarkDialog::bookmarksChanged);
    // Several fields change but the list should go from clean to dirty only once.
    QSignalSpy dirty(owner.list.get(), &BookmarkList::dirtyChanged);

    text()->setText(QStringLiteral("Status"));
    child<QLineEdit>(d.get(), "m_le_tooltip")->setText(QStringLiteral("Ask for the status"));
    auto *keys = child<QtKeySequenceEdit>(d.get(), "m_ksq_shortcut");
    keys->setFocus();
    // The key sequence field records a combination only while it has the focus.
    QTest::keyClick(keys, Qt::Key_F7, Qt::ControlModifier);
    message()->setPlainText(QStringLiteral("F001=(1005=1)\n1006=2"));
    QVERIFY(enabled("m_pb_apply"));
    // The list is locked while an edit is unapplied.
    QVERIFY(!enabled("m_lv_bookmarks"));

    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);

    QAction *a = owner.list->action(1);
    QCOMPARE(a->text(), QStringLiteral("Status"));
    QCOMPARE(a->toolTip(), QStringLiteral("Ask for the status"));
    QCOMPARE(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F7));
    QCOMPARE(a->data().toString(), QStringLiteral("F001=(1005=1)\n1006=2"));
    QVERIFY(!a->isSeparator());
    QVERIFY(owner.list->isDirty());
    QCOMPARE(dirty.count(), 1);
    // The number of bookmarksChanged signals per Apply is not fixed, only that there is one at
    // least.
    QVERIFY(changed.count() >= 1);
    // Back to showing the stored bookmark.
    QVERIFY(!enabled("m_pb_apply"));
    QVERIFY(enabled("m_lv_bookmarks"));
    QCOMPARE(text()->text(), QStringLiteral("Status"));
    // The model reports the new text as well, not only the action.
    QCOMPARE(owner.model->data(owner.model->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("Status"));
}

void TestBookmarkDialog::applySeparator()
{
    // Row 2 is C with the message "1005=2".
    select(2);
    // An empty text makes Apply turn the bookmark into a separator.
    text()->clear();
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);
    QAction *a = owner.list->action(2);
    QVERIFY(a->isSeparator());
    // The message stays and is still what a trigger would send.
    QCOMPARE(a->data().toString(), QStringLiteral("1005=2"));
    QCOMPARE(message()->toPlainText(), QStringLiteral("1005=2"));

    text()->setText(QStringLiteral("C"));
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);
    // The same action object comes back from being a separator once it has text again.
    QVERIFY(!a->isSeparator());
}

void TestBookmarkDialog::tooltipPlaceholder()
{
    auto *tooltip = child<QLineEdit>(d.get(), "m_le_tooltip");
    // Changed on the action before it is loaded, so the placeholder shows the stored text.
    owner.list->action(0)->setText(QStringLiteral("Reset"));
    select(0);
    QVERIFY(tooltip->text().isEmpty());
    QCOMPARE(tooltip->placeholderText(), QStringLiteral("Reset"));
    text()->setText(QStringLiteral("Reset all"));
    // The placeholder follows the text field as it is typed, before any Apply.
    QCOMPARE(tooltip->placeholderText(), QStringLiteral("Reset all"));
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);
    // No tooltip of its own: the list shows the text.
    QCOMPARE(owner.model->data(owner.model->index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Reset all"));
    // The tool tip field stays empty, so the bookmark keeps no tool tip of its own.
    QVERIFY(tooltip->text().isEmpty());

    owner.list->action(1)->setToolTip(QStringLiteral("Own tip"));
    select(1);
    // A tool tip of its own is shown as the field's text, not as a placeholder.
    QCOMPARE(tooltip->text(), QStringLiteral("Own tip"));
}

void TestBookmarkDialog::revert()
{
    select(1);
    // Typed after the existing "B", making the field "Bxyz".
    QTest::keyClicks(text(), QStringLiteral("xyz"));
    message()->setPlainText(QStringLiteral("3001=\"changed\""));
    QVERIFY(enabled("m_pb_revert"));
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_revert"), Qt::LeftButton);
    QCOMPARE(text()->text(), QStringLiteral("B"));
    // Row 1 was stored with "1005=1", which comes back with its text.
    QCOMPARE(message()->toPlainText(), QStringLiteral("1005=1"));
    QVERIFY(!enabled("m_pb_apply"));
    // Nothing was applied, so the list was never marked modified.
    QVERIFY(!owner.list->isDirty());
    QCOMPARE(owner.list->action(1)->text(), QStringLiteral("B"));
}

void TestBookmarkDialog::verdict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("definitions");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");

    // A start of -1 with length 0 means no character is marked; an empty text gives no verdict at
    // all.
    QTest::newRow("empty") << "" << false << "" << -1 << 0;
    QTest::newRow("valid") << "1005=1 2003=1" << false << "Valid message" << -1 << 0;
    QTest::newRow("blanks only") << "   " << false << "Empty data" << 0 << 3;
    // "1005=1" takes positions 0 to 5 and the line break 6, "1006=" takes 7 to 11, so the bad
    // value x is position 12.
    QTest::newRow("second line") << "1005=1\n1006=x" << false << "Failed to decode value" << 12 << 1;
    QTest::newRow("named, with definitions") << "Count=5 Name=\"x\"" << true << "Valid message" << -1 << 0;
    // Without a table the whole name "Count", five characters, is marked as a bad tag.
    QTest::newRow("named, without definitions") << "Count=5" << false << "Tag must have four digits" << 0 << 5;
    // With a table the unknown name, six characters, is marked.
    QTest::newRow("undefined name") << "Counts=5" << true << "Tag Counts not defined" << 0 << 6;
}

void TestBookmarkDialog::verdict()
{
    QFETCH(QString, text);
    QFETCH(bool, definitions);
    QFETCH(QString, verdict);
    QFETCH(int, start);
    QFETCH(int, length);

    if (definitions)
        owner.loadDefinitions();
    select(0);
    // A marked error of an earlier text goes away.
    message()->setPlainText(QStringLiteral("1005=z"));
    // Position 5 of "1005=z" is the z.
    QVERIFY(markedAsError(formatAt(message(), 5)));

    message()->setPlainText(text);
    auto *label = child<QLabel>(d.get(), "m_lbl_warning_text");
    auto *icon = child<QLabel>(d.get(), "m_lbl_warning_icon");
    QCOMPARE(label->text(), verdict);
    // The warning icon shows exactly when there is a verdict text.
    QCOMPARE(!icon->pixmap(Qt::ReturnByValue).isNull(), !verdict.isEmpty());

    for (int i = 0; i < text.size(); ++i) {
        // Position i must be marked just when it lies in [start, start + length).
        const bool inside = i >= start && i < start + length;
        QVERIFY2(markedAsError(formatAt(message(), i)) == inside, qPrintable(QString::number(i)));
    }
    // Checking is not editing... but the text typed is.
    QVERIFY(enabled("m_pb_apply"));
}

void TestBookmarkDialog::loadingIsNoEdit()
{
    // A stored message with the same error as the "second line" row.
    owner.list->action(2)->setData(QStringLiteral("1005=1\n1006=x"));
    select(2);
    // The check runs on loading as well, marking the same span.
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_warning_text")->text(), QStringLiteral("Failed to decode value"));
    QVERIFY(markedAsError(formatAt(message(), 12)));
    // Loading and checking do not count as an edit.
    QVERIFY(!enabled("m_pb_apply"));
    QVERIFY(enabled("m_lv_bookmarks"));
    // Apply stores the message as typed, checked or not.
    QTest::keyClicks(text(), QStringLiteral("!"));
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);
    QCOMPARE(owner.list->action(2)->data().toString(), QStringLiteral("1005=1\n1006=x"));
}

void TestBookmarkDialog::chooseIcon_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("warning");

    // 1024 is accepted in both directions; 1025 in either one is refused.
    QTest::newRow("1024 by 1024") << "square.png" << QSize(1024, 1024) << "";
    QTest::newRow("1025 by 10") << "wide.png" << QSize(1025, 10) << "File wide.png is way too big for an icon.";
    QTest::newRow("10 by 1025") << "tall.bmp" << QSize(10, 1025) << "File tall.bmp is way too big for an icon.";
    // Refused by its header: decoding would fail for want of pixels.
    QTest::newRow("huge header") << "huge.bmp" << QSize(5000, 5000) << "File huge.bmp is way too big for an icon.";
    QTest::newRow("not an image") << "notes.txt" << QSize() << "Cannot load notes.txt as image.";
}

void TestBookmarkDialog::chooseIcon()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QString, warning);

    QString path = dir->filePath(name);
    // huge.bmp is the header only, .png and .bmp names are real images, anything else is plain
    // text.
    if (name == QLatin1String("huge.bmp"))
        TestFiles::writeAll(path, hugeBmpHeader(size.width(), size.height()));
    else if (name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".bmp")))
        path = imageFile(*dir, name, size, name.endsWith(QLatin1String(".bmp")) ? "BMP" : "PNG");
    else
        TestFiles::writeAll(path, "not a picture\n");

    select(1);
    auto *iconButton = child<QToolButton>(d.get(), "m_pb_icon");
    // Bookmark B starts without an icon.
    QVERIFY(iconButton->icon().isNull());

    // The answers are set up before the click, since the click returns only once the chooser and
    // any warning box are gone.
    TestModal::FileDialogSeen seen;
    const auto chooser = TestModal::chooseFile(path, &seen);
    QString boxTitle;
    QString boxText;
    const auto box = TestModal::press(QMessageBox::Ok, &boxText, &boxTitle,
                                      warning.isEmpty() ? 1500 : TestModal::AnswerTimeoutMs);
    QTest::mouseClick(iconButton, Qt::LeftButton);
    QVERIFY(chooser->answered());
    QCOMPARE(seen.title, QStringLiteral("Chose icon"));
    QCOMPARE(seen.directory, QDir::homePath() + QStringLiteral("/Documents"));
    // The chosen path is stored even when the file is refused as an icon.
    QCOMPARE(QSettings().value(QStringLiteral("Bookmarks/LastIconPath")).toString(), path);

    if (warning.isEmpty()) {
        QVERIFY(!box->answered());
        QVERIFY(!iconButton->icon().isNull());
        // A new icon counts as an edit.
        QVERIFY(enabled("m_pb_apply"));
        QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);
        QVERIFY(!owner.list->action(1)->icon().isNull());
    } else {
        QVERIFY(box->answered());
        QCOMPARE(boxTitle, QStringLiteral("Chose icon"));
        QCOMPARE(boxText, warning);
        // A refused file leaves the icon empty and nothing to apply.
        QVERIFY(iconButton->icon().isNull());
        QVERIFY(!enabled("m_pb_apply"));
    }
}

void TestBookmarkDialog::chooserCancelled()
{
    const QString last = imageFile(*dir, QStringLiteral("last.png"), QSize(8, 8));
    // A stored last path makes the chooser start in that file's folder instead of Documents.
    QSettings().setValue(QStringLiteral("Bookmarks/LastIconPath"), last);
    select(0);
    TestModal::FileDialogSeen seen;
    // An empty path answers the chooser without a file.
    const auto chooser = TestModal::chooseFile(QString(), &seen);
    QTest::mouseClick(child<QToolButton>(d.get(), "m_pb_icon"), Qt::LeftButton);
    QVERIFY(chooser->answered());
    QCOMPARE(seen.directory, QDir(dir->path()).absolutePath());
    // Cancelling keeps the stored path.
    QCOMPARE(QSettings().value(QStringLiteral("Bookmarks/LastIconPath")).toString(), last);
    QVERIFY(child<QToolButton>(d.get(), "m_pb_icon")->icon().isNull());
    // Nothing chosen, so no edit.
    QVERIFY(!enabled("m_pb_apply"));
}

void TestBookmarkDialog::drops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("image data") << "image" << true << true;
    QTest::newRow("image data, too wide") << "wide image" << true << false;
    QTest::newRow("encoded image") << "png bytes" << true << true;
    QTest::newRow("encoded, huge header") << "huge bytes" << true << false;
    QTest::newRow("encoded, garbage") << "garbage bytes" << true << false;
    QTest::newRow("one local file") << "one url" << true << true;
    QTest::newRow("one local file, too big") << "big url" << true << false;
    QTest::newRow("one file, no image") << "text url" << true << false;
    QTest::newRow("one file, a pipe") << "pipe url" << true << false;
    QTest::newRow("two files") << "two urls" << true << false;
    // Without a loaded bookmark even a small image is refused.
    QTest::newRow("no bookmark loaded") << "image" << false << false;
}

void TestBookmarkDialog::drops()
{
    QFETCH(QString, kind);
    QFETCH(bool, loaded);
    QFETCH(bool, accepted);

    const QString small = imageFile(*dir, QStringLiteral("small.png"), QSize(24, 24));
    // 1100 pixels wide, over the 1024 limit.
    const QString big = imageFile(*dir, QStringLiteral("big.png"), QSize(1100, 8));
    const QString notes = dir->filePath(QStringLiteral("notes.txt"));
    TestFiles::writeAll(notes, "text\n");

    std::unique_ptr<QMimeData> owned;
    // Real PNG bytes, read back from small.png.
    if (kind == QLatin1String("png bytes"))
        owned = std::make_unique<ForeignImageData>(QStringLiteral("image/png"), TestFiles::readAll(small));
    else if (kind == QLatin1String("huge bytes"))
        owned = std::make_unique<ForeignImageData>(QStringLiteral("image/bmp"), hugeBmpHeader(5000, 5000));
    else if (kind == QLatin1String("garbage bytes"))
        owned = std::make_unique<ForeignImageData>(QStringLiteral("image/png"), QByteArray("\x89PNG no more", 12));
    else
        owned = std::make_unique<QMimeData>();
    QMimeData &mime = *owned;
    if (kind == QLatin1String("image")) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        mime.setImageData(image);
    } else if (kind == QLatin1String("wide image")) {
        // One pixel wider than the limit.
        mime.setImageData(QImage(1025, 1, QImage::Format_RGB32));
    } else if (kind == QLatin1String("garbage bytes")) {
        // Data that carries an image is not looked at for URLs.
        mime.setUrls({QUrl::fromLocalFile(small)});
    } else if (kind == QLatin1String("one url")) {
        mime.setUrls({QUrl::fromLocalFile(small)});
    } else if (kind == QLatin1String("big url")) {
        mime.setUrls({QUrl::fromLocalFile(big)});
    } else if (kind == QLatin1String("text url")) {
        mime.setUrls({QUrl::fromLocalFile(notes)});
    } else if (kind == QLatin1String("pipe url")) {
        // Nothing writes to it: reading it would wait for ever.
        const QString pipe = dir->filePath(QStringLiteral("pipe.png"));
        VZ_SPECIAL_FILE(pipe, SpecialFiles::Pipe);
        // The name ends in .png, so only reading the file could tell it is no image.
        mime.setUrls({QUrl::fromLocalFile(pipe)});
    } else if (kind == QLatin1String("two urls")) {
        // Two URLs are refused even when both name the same good file.
        mime.setUrls({QUrl::fromLocalFile(small), QUrl::fromLocalFile(small)});
    }

    select(loaded ? 2 : -1);
    QCOMPARE(child<QGroupBox>(d.get(), "m_grp_edit")->isEnabled(), loaded);

    const QPoint at = d->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Events start out accepted, so ignoring first leaves isAccepted to show only what the dialog
    // did.
    enter.ignore();
    QApplication::sendEvent(d.get(), &enter);
    // Entering is accepted for every kind; the refusal comes only at the drop.
    QVERIFY(enter.isAccepted());

    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(d.get(), &drop);
    QCOMPARE(drop.isAccepted(), accepted);

    auto *iconButton = child<QToolButton>(d.get(), "m_pb_icon");
    // The icon and Apply follow whether the drop was taken.
    QCOMPARE(!iconButton->icon().isNull(), accepted);
    QCOMPARE(enabled("m_pb_apply"), accepted);
    // Encoded pictures are read by their header first, never decoded whole
    // through the platform's conversion.
    if (auto *foreign = dynamic_cast<ForeignImageData *>(owned.get()))
        QCOMPARE(foreign->decodes, 0);
}

void TestBookmarkDialog::shortcutField()
{
    // Set on the action before it is loaded, so the field shows it.
    owner.list->action(1)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    auto *clear = child<QToolButton>(d.get(), "m_pb_clear_shortcut");
    auto *keys = child<QtKeySequenceEdit>(d.get(), "m_ksq_shortcut");

    // Loading a bookmark with a shortcut leaves Clear as it was.
    select(1);
    QCOMPARE(keys->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_B));
    QVERIFY(!clear->isEnabled());

    // Del typed into the field is recorded; the Delete button stays put.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    keys->setFocus();
    QTRY_VERIFY(keys->hasFocus());
    QTest::keyClick(keys, Qt::Key_Delete);
    // A button's shortcut clicks it a moment later: give it the time.
    QTest::qWait(300);
    // Still four bookmarks: the Delete button's Del shortcut did not fire.
    QCOMPARE(owner.list->count(), 4);
    QCOMPARE(keys->keySequence(), QKeySequence(Qt::Key_Delete));
    QVERIFY(clear->isEnabled());
    // Recording a key counts as an edit, and Clear becomes useful.
    QVERIFY(enabled("m_pb_apply"));

    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(keys->keySequence().isEmpty());
    QVERIFY(!clear->isEnabled());
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);
    // Applying an empty field removes the stored shortcut.
    QVERIFY(owner.list->action(1)->shortcut().isEmpty());

    // Elsewhere in the dialog Del deletes.
    auto *up = child<QToolButton>(d.get(), "m_pb_up");
    up->setFocus();
    QTRY_VERIFY(up->hasFocus());
    // Del is the Delete button's shortcut; row 1 is still loaded, so it is deleted.
    QTest::keyClick(up, Qt::Key_Delete);
    QTRY_COMPARE(owner.list->count(), 3);
}

void TestBookmarkDialog::replacedWhileOpen()
{
    owner.loadDefinitions();
    select(1);
    QTest::keyClicks(text(), QStringLiteral(" edited"));
    // "Count" is valid only because definitions were loaded above.
    message()->setPlainText(QStringLiteral("Count=1"));
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_warning_text")->text(), QStringLiteral("Valid message"));

    // The window installs another list while the edit is unapplied: the old
    // list and its actions are deleted, the editor is emptied.
    QPointer<QAction> edited = owner.list->action(1);
    owner.install(d.get(), QStringLiteral("XYZ"));
    QVERIFY(edited.isNull());
    QVERIFY(!child<QGroupBox>(d.get(), "m_grp_edit")->isEnabled());
    QVERIFY(text()->text().isEmpty());
    QVERIFY(!enabled("m_pb_apply"));
    QVERIFY(enabled("m_lv_bookmarks"));
    // The view is now over the new model.
    QCOMPARE(view()->model(), owner.model.get());
    // Nothing of the old list is touched again.
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_revert"), Qt::LeftButton);

    // The new list works as the old one did.
    select(2);
    // Row 2 of "XYZ" is Z.
    QCOMPARE(text()->text(), QStringLiteral("Z"));
    QTest::keyClicks(text(), QStringLiteral("2"));
    // Fast is a name from Mode's enums, so this needs the table.
    message()->setPlainText(QStringLiteral("Mode=Fast"));
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_warning_text")->text(), QStringLiteral("Valid message"));

    // Definitions reloaded, then none: each check takes the current table.
    owner.loadDefinitions();
    message()->setPlainText(QStringLiteral("Mode=Ready"));
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_warning_text")->text(), QStringLiteral("Valid message"));
    // The function now returns no table, so names are refused again.
    owner.table.reset();
    message()->setPlainText(QStringLiteral("Count=7"));
    QCOMPARE(child<QLabel>(d.get(), "m_lbl_warning_text")->text(), QStringLiteral("Tag must have four digits"));

    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_apply"), Qt::LeftButton);
    // "Z" with "2" typed after it.
    QCOMPARE(owner.list->action(2)->text(), QStringLiteral("Z2"));

    // And no list at all.
    d->setModel(nullptr);
    owner = Owner();
    QVERIFY(!child<QGroupBox>(d.get(), "m_grp_edit")->isEnabled());
    QVERIFY(!enabled("m_pb_delete"));
    // New with no list at all; the test only needs the click to return.
    QTest::mouseClick(child<QToolButton>(d.get(), "m_pb_new"), Qt::LeftButton);
}

void TestBookmarkDialog::style()
{
    StyleSettings s;
    s.codeFont = QFont(QStringLiteral("Monospace"), 17);
    // The code font goes to the message field.
    d->setStyle(s);
    QCOMPARE(message()->font().pointSize(), 17);
}

void TestBookmarkDialog::screenshot()
{
    const QByteArray file = qgetenv("VZ_SCREENSHOT");
    // The screenshot is taken only when a file name is given.
    if (file.isEmpty())
        QSKIP("VZ_SCREENSHOT not set");
    owner.loadDefinitions();
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    // The painter is a temporary, so it ends and finishes the image within this statement.
    QPainter(&icon).fillRect(2, 2, 12, 12, Qt::darkGreen);
    owner.list->action(0)->setIcon(QIcon(QPixmap::fromImage(icon)));
    owner.list->action(0)->setText(QStringLiteral("Status"));
    // A two-key sequence.
    owner.list->action(1)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K, Qt::Key_1));
    // The action was changed directly, so the model is told to show the new text and icon.
    owner.model->itemChanged(owner.list->action(0));
    select(1);
    // Fsat is no enum of Mode, so the shot shows a marked error.
    message()->setPlainText(QStringLiteral("Msg=(Count=1 Name=\"first\")\nStatus=(Mode=Fsat)"));
    // The screen shows the changes once they are painted.
    QTest::qWait(300);
    // A failed save fails the test.
    QVERIFY(WindowShot::grab(d.get()).save(QString::fromLocal8Bit(file)));
}

// Creates the application and runs the tests; the moc file is included because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestBookmarkDialog)
#include "tst_bookmark_dialog.moc"
