// The registry view's editors, offscreen: the enum chooser, the password
// dialog, the standard editors of every type (an unchanged edit keeps the
// registry clean), and the "Add item" dialog.
#include "password_dialog.h"
#include "registry_delegate.h"
#include "registry_fixture.h"
#include "registry_model.h"
#include "registry_new_item_dialog.h"
#include "tagmap.h"

#include "dialog_answers.h"
#include "requirement.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include <ctime>
#include <memory>

using namespace RegistryTest;

class TestRegistryEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unchangedEdits_data();
    void unchangedEdits();
    void standardEdits();
    void enumChooser();
    void enumTyped_data();
    void enumTyped();
    void passwordDialog();
    void passwordEditor();
    void passwordThroughTheView();
    void otherModels();
    void newItemList();
    void newItemSelection_data();
    void newItemSelection();
};

// The view, model and delegate of the configuration dialog over one image.
struct Fixture
{
    // Loads the tag maps from the resources and points the model at the image's root. The tester
    // reports model invariant failures through QtTest for as long as the fixture lives.
    Fixture()
    {
        map.mergeDirectory(QStringLiteral(":/maps"));
        model.setTagMap(&map);
        model.setRegistryHandle(image.root);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(700, 400);
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Makes the only entry of the root and reloads.
    QModelIndex single(quint32 key, const QByteArray &value)
    {
        image.set(image.root, key, value);
        reg_clean(image.root);
        model.setRegistryHandle(image.root);
        // Column 1 of the first child of the root row. The root row itself gets no editor, as
        // otherModels checks.
        return model.index(0, 1, model.index(0, 0));
    }
    // Does what a view does on editing: createEditor over the cell's rect, then setEditorData. It
    // returns null when the delegate makes no editor, and the caller owns the widget.
    QWidget *open(const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        option.rect = view.visualRect(index);
        QWidget *editor = delegate.createEditor(view.viewport(), option, index);
        if (editor)
            delegate.setEditorData(editor, index);
        return editor;
    }
    void commit(QWidget *editor, const QModelIndex &index) { delegate.setModelData(editor, &model, index); }

    // Destroyed in reverse order, so the tester, view and delegate go before the model, and the
    // model before the map and image it points to.
    Image image;
    TagMap map;
    RegistryModel model;
    RegistryDelegate delegate;
    QTreeView view;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Collects every message while it lives, debug output included.
class MessageLog
{
public:
    MessageLog()
    {
        // The handler is a captureless lambda, so it reaches the log through this static pointer.
        // Only one MessageLog can collect at a time.
        current = this;
        // Enables debug output so qDebug messages are captured too.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            current->lines << text;
        });
    }
    ~MessageLog()
    {
        // Restores the earlier handler and the default filter rules, so later tests log as before.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        current = nullptr;
    }
    QStringList lines;

private:
    static MessageLog *current;
    QtMessageHandler previous;
};
MessageLog *MessageLog::current = nullptr;

void TestRegistryEditors::initTestCase()
{
    // Setting TZ and calling tzset makes local date-times follow Berlin rules.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // The test needs a zone in which 02:30 on that day does not exist. Without the zone data, the
    // skipped-hour rows would prove nothing.
    VZ_REQUIRE_PROGRAM(!QDateTime(QDate(2021, 3, 28), QTime(2, 30)).isValid(),
                       "the time zone data for Europe/Berlin (tzdata)");
}

void TestRegistryEditors::unchangedEdits_data()
{
    QTest::addColumn<unsigned int>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("editor");

    // Days from 1990-01-01 to the change day. A date-time value is that day number followed by
    // seconds of the day, as standardEdits spells out.
    const qint64 skipped = QDate(1990, 1, 1).daysTo(QDate(2021, 3, 28));
    // An empty editor name means the delegate must refuse an editor. A 1024-byte binary still gets
    // one; 2000 bytes, or a 1025-byte bit array, do not.
    QTest::newRow("Binary") << 0x00C40001u << bytes({ 0x0A, 0x1B }) << "QLineEdit";
    QTest::newRow("Binary, empty") << 0x00C40001u << QByteArray() << "QLineEdit";
    QTest::newRow("Binary, 1024 bytes") << 0x00C40001u << QByteArray(1024, '\x7F') << "QLineEdit";
    QTest::newRow("Binary, 2000 bytes") << 0x00C40001u << QByteArray(2000, '\x7F') << "";
    QTest::newRow("BitArray, 1025 bytes") << 0x07C40001u << QByteArray(1025, '\x01') << "";
    QTest::newRow("BitArray") << 0x07C40001u << bytes({ 0x01, 0xFE }) << "QLineEdit";
    QTest::newRow("Int, lowest") << 0x01C40001u << le32(INT_MIN) << "QSpinBox";
    QTest::newRow("Int, 3 bytes") << 0x01C40001u << bytes({ 1, 2, 3 }) << "QLineEdit";
    QTest::newRow("UInt, top") << 0x11C40001u << le32(0xFFFFFFFF) << "QDoubleSpinBox";
    QTest::newRow("UInt, named value") << 0x11C40106u << le32(0) << "QDoubleSpinBox";
    QTest::newRow("UInt, 5 bytes") << 0x11C40001u << QByteArray(5, '\1') << "QLineEdit";
    QTest::newRow("Int64") << 0x08C40001u << le64(LLONG_MIN) << "QLineEdit";
    QTest::newRow("UInt64") << 0x18C40001u << le64(-1) << "QLineEdit";
    QTest::newRow("Bool") << 0x02C40001u << bytes({ 1 }) << "QComboBox";
    QTest::newRow("Bool, other true bytes") << 0x02C40001u << bytes({ 0, 2 }) << "QComboBox";
    QTest::newRow("String") << 0x03C40001u << QByteArray("Europe/Berlin") << "QLineEdit";
    QTest::newRow("String, not UTF-8") << 0x03C40001u << QByteArray("a\xFF\xFE") << "QLineEdit";
    QTest::newRow("Date") << 0x04C40001u << le32(11000) << "QDateEdit";
    // 13 * 3600 + 45 * 60 + 30 = 49530 seconds.
    QTest::newRow("Time") << 0x05C40001u << le32(13 * 3600 + 45 * 60 + 30) << "QTimeEdit";
    QTest::newRow("Time beyond a day") << 0x05C40001u << le32(90000) << "QTimeEdit";
    // Day 11000 at 45296 seconds, which is 12:34:56.
    QTest::newRow("DateTime") << 0x06C40001u << le32(11000) + le32(45296) << "QDateTimeEdit";
    QTest::newRow("DateTime in the skipped hour") << 0x06C40001u << le32(skipped) + le32(2 * 3600 + 30 * 60)
                                                  << "QDateTimeEdit";
    QTest::newRow("Enum") << 0x10C40100u << le32(1) << "QComboBox";
    QTest::newRow("Enum, unnamed -1") << 0x10C40100u << le32(-1) << "QComboBox";
    QTest::newRow("Enum, wrong length") << 0x10C40100u << bytes({ 1 }) << "QComboBox";
    QTest::newRow("Enum, not in the map") << 0x10C40F77u << le32(-7) << "QSpinBox";
    QTest::newRow("IPv4") << 0x14C40101u << bytes({ 192, 0, 2, 1 }) << "QLineEdit";
    QTest::newRow("IPv4, zero") << 0x14C40101u << le32(0) << "QLineEdit";
    QTest::newRow("IPv4, 5 bytes") << 0x14C40101u << QByteArray(5, '\x01') << "QLineEdit";
    QTest::newRow("MAC") << 0x15C40001u << bytes({ 0, 0x11, 0x22, 0xAA, 0xBB, 0xCC }) << "QLineEdit";
    QTest::newRow("IPv6") << 0x16C40001u << QByteArray::fromHex("fe800000000000000000000000000001") << "QLineEdit";
    QTest::newRow("Password") << 0x19C40005u << passwordText() << "PasswordDialog";
    QTest::newRow("point, negative") << 0x20C40001u << le16(-5) + le16(3) << "QLineEdit";
    QTest::newRow("point, 8 bytes") << 0x20C40001u << le32(5) + le32(3) << "QLineEdit";
    QTest::newRow("point, 7 bytes") << 0x20C40001u << QByteArray(7, '\x01') << "QLineEdit";
    QTest::newRow("size, negative") << 0x22C40001u << le16(-1) + le16(-2) << "QLineEdit";
    QTest::newRow("rectangle, negative") << 0x21C40001u << le16(-10) + le16(-20) + le16(-3) + le16(4) << "QLineEdit";
    QTest::newRow("rectangle, 16 bytes") << 0x21C40001u << le32(0) + le32(0) + le32(640) + le32(480) << "QLineEdit";
    QTest::newRow("unlisted type") << 0x09C40001u << bytes({ 0xDE, 0xAD }) << "QLineEdit";
}

// Opening an editor and closing it without a change writes the same bytes:
// the registry stays clean.
void TestRegistryEditors::unchangedEdits()
{
    QFETCH(unsigned int, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, editor);

    Fixture f;
    const QModelIndex index = f.single(key, value);
    std::unique_ptr<QWidget> w(f.open(index));
    // Rows without an editor name only check that no editor is made.
    if (editor.isEmpty()) {
        QVERIFY(!w);
        return;
    }
    QVERIFY(w);
    QVERIFY2(w->inherits(editor.toLatin1()), w->metaObject()->className());
    // The top byte of the key is compared with the model's type constants. For example, 0x19C40005
    // >> 24 gives 0x19. Enum editors carry the type property only when the map knows the key, so
    // 0x10C40F77 gets a plain QSpinBox without it.
    const bool ownType = key >> 24 == RegistryModel::Password || (key >> 24 == RegistryModel::Enum && f.map.lookup(key));
    QCOMPARE(w->property(RegistryDelegate::DataTypeProperty), ownType ? QVariant(key >> 24) : QVariant());
    f.commit(w.get(), index);
    // Same bytes as before and no dirty flag: opening and committing an editor with no change must
    // not count as an edit.
    QCOMPARE(f.image.value(f.image.root, key), value);
    QVERIFY(!f.model.isDirty());
}

void TestRegistryEditors::standardEdits()
{
    {
        Fixture f;
        const QModelIndex index = f.single(0x11C40001, le32(0));
        std::unique_ptr<QWidget> w(f.open(index));
        auto *box = qobject_cast<QDoubleSpinBox *>(w.get());
        QVERIFY(box);
        // A QSpinBox holds only int, so the unsigned editor is a double box reaching 2^32 - 1.
        QCOMPARE(box->maximum(), 4294967295.0);
        box->setValue(4294967295.0);
        f.commit(box, index);
        QCOMPARE(f.image.value(f.image.root, 0x11C40001), le32(0xFFFFFFFF));
        QCOMPARE(index.data(), QVariant(0xFFFFFFFFu));
    }
    {
        // A date-time typed in the hour that the clock change skips is
        // stored as typed.
        Fixture f;
        const QModelIndex index = f.single(0x06C40001, le32(0) + le32(0));
        std::unique_ptr<QWidget> w(f.open(index));
        auto *edit = qobject_cast<QDateTimeEdit *>(w.get());
        QVERIFY(edit);
        edit->setDateTime(QDateTime(QDate(2021, 3, 28), QTime(2, 30), edit->timeSpec()));
        QCOMPARE(edit->dateTime().time(), QTime(2, 30));
        f.commit(edit, index);
        // 9000 = 2 * 3600 + 30 * 60 seconds, the typed 02:30 unchanged.
        QCOMPARE(f.image.value(f.image.root, 0x06C40001),
                 le32(QDate(1990, 1, 1).daysTo(QDate(2021, 3, 28))) + le32(9000));
    }
    {
        // A value of the wrong length takes what is typed, at the type's
        // length.
        Fixture f;
        const QModelIndex index = f.single(0x14C40101, QByteArray(5, '\1'));
        std::unique_ptr<QWidget> w(f.open(index));
        auto *line = qobject_cast<QLineEdit *>(w.get());
        // A value of the wrong length opens with an empty line, and the commit stores the four
        // bytes of the typed address.
        QVERIFY(line && line->text().isEmpty());
        line->setText(QStringLiteral("192.0.2.9"));
        f.commit(line, index);
        QCOMPARE(f.image.value(f.image.root, 0x14C40101), bytes({ 192, 0, 2, 9 }));
    }
}

void TestRegistryEditors::enumChooser()
{
    Fixture f;
    const QModelIndex index = f.single(0x10C40100, le32(1));
    std::unique_ptr<QWidget> w(f.open(index));
    auto *box = qobject_cast<QComboBox *>(w.get());
    QVERIFY(box);
    QVERIFY(box->isEditable());
    QVERIFY(!box->hasFrame());
    // Items read "number - name" and carry the unsigned number as data, without icons.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral("0 - Disabled"));
    QCOMPARE(box->itemText(2), QStringLiteral("2 - Static"));
    QVERIFY(box->itemIcon(0).isNull());
    QCOMPARE(box->itemData(2), QVariant(2u));
    QCOMPARE(box->currentText(), QStringLiteral("1 - DHCP"));
    // The current text is selected, so typing replaces it.
    QCOMPARE(box->lineEdit()->selectedText(), QStringLiteral("1 - DHCP"));

    box->setCurrentIndex(2);
    f.commit(box, index);
    QCOMPARE(f.image.value(f.image.root, 0x10C40100), le32(2));
    QCOMPARE(index.data(), QVariant("2 - Static"));

    // A value without a name shows as its number.
    w.reset();
    // Value 9 has no name in the map: no item is current, and the edit text is the bare number.
    const QModelIndex other = f.single(0x10C40100, le32(9));
    w.reset(f.open(other));
    box = qobject_cast<QComboBox *>(w.get());
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->currentText(), QStringLiteral("9"));
}

void TestRegistryEditors::enumTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored");
    // Typed text is read up to its leading number. Only a lower-case "0x" means hex, and text
    // without a number stores 0.
    QTest::newRow("number") << "7" << le32(7);
    QTest::newRow("entry text") << "2 - Static" << le32(2);
    QTest::newRow("hex entry text") << "0x0A - Fast" << le32(10);
    QTest::newRow("upper-case X is no hex") << "0X0A" << le32(0);
    QTest::newRow("no number") << "abc" << le32(0);
    // -1 is stored as its 32-bit pattern 0xFFFFFFFF.
    QTest::newRow("negative") << "-1" << le32(-1);
    QTest::newRow("top") << "4294967295" << le32(0xFFFFFFFF);
    QTest::newRow("beyond 32 bits") << "4294967296" << le32(1);
}

void TestRegistryEditors::enumTyped()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);
    Fixture f;
    const QModelIndex index = f.single(0x10C40100, le32(1));
    std::unique_ptr<QWidget> w(f.open(index));
    auto *box = qobject_cast<QComboBox *>(w.get());
    QVERIFY(box);
    box->setEditText(text);
    f.commit(box, index);
    QCOMPARE(f.image.value(f.image.root, 0x10C40100), stored);
    QCOMPARE(box->count(), 3); // typed texts are not added
}

// Null when the dialog has no line edit of that name.
static QLineEdit *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

void TestRegistryEditors::passwordDialog()
{
    PasswordDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Enter Password"));
    QCOMPARE(field(&d, "m_le_password")->echoMode(), QLineEdit::Password);
    QCOMPARE(field(&d, "m_le_verify")->echoMode(), QLineEdit::Password);
    d.show();
    field(&d, "m_le_password")->setText(QStringLiteral("one"));
    field(&d, "m_le_verify")->setText(QStringLiteral("two"));
    QString text, title;
    // Armed before the click because the warning opens modally from it.
    const auto warning = TestModal::press(QMessageBox::Ok, &text, &title);
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(warning->answered());
    QCOMPARE(text, QStringLiteral("Please enter the password twice to make sure it has been entered correctly."));
    QCOMPARE(title, QStringLiteral("Enter Password"));
    // After a mismatch the dialog stays open, Rejected, and keeps what was typed.
    QVERIFY(d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(field(&d, "m_le_verify")->text(), QStringLiteral("two"));

    // Once both fields match, Ok accepts and hides the dialog.
    field(&d, "m_le_verify")->setText(QStringLiteral("one"));
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.password(), QStringLiteral("one"));
}

void TestRegistryEditors::passwordEditor()
{
    Fixture f;
    const QModelIndex index = f.single(0x19C40005, passwordText());

    // Cancelled: nothing changes.
    std::unique_ptr<QWidget> w(f.open(index));
    auto *d = qobject_cast<PasswordDialog *>(w.get());
    QVERIFY(d);
    // The editor opens with empty fields, never showing the stored text.
    QVERIFY(field(d, "m_le_password")->text().isEmpty());
    field(d, "m_le_password")->setText(QStringLiteral("pw"));
    field(d, "m_le_verify")->setText(QStringLiteral("pw"));
    d->reject();
    // Committing a rejected dialog leaves the stored value and the clean state alone.
    f.commit(d, index);
    QCOMPARE(f.image.value(f.image.root, 0x19C40005), passwordText());
    QVERIFY(!f.model.isDirty());

    // Accepted: a new MD5-crypt text, stored once however often the view
    // asks.
    w.reset(f.open(index));
    d = qobject_cast<PasswordDialog *>(w.get());
    field(d, "m_le_password")->setText(QStringLiteral("pw"));
    field(d, "m_le_verify")->setText(QStringLiteral("pw"));
    d->accept();
    f.commit(d, index);
    const QByteArray stored = f.image.value(f.image.root, 0x19C40005);
    // 34 characters is the "$1$" form with an eight-character salt, as in the MD5-crypt tests.
    QCOMPARE(stored.size(), 34);
    QVERIFY(stored != passwordText());
    // A second commit must not hash again with a fresh salt, so the bytes stay the same.
    f.commit(d, index);
    QCOMPARE(f.image.value(f.image.root, 0x19C40005), stored);

    // Both fields empty: no password.
    w.reset(f.open(index));
    d = qobject_cast<PasswordDialog *>(w.get());
    // Accepting with both fields empty stores an empty value, shown as "Empty".
    d->accept();
    f.commit(d, index);
    QCOMPARE(f.image.value(f.image.root, 0x19C40005), QByteArray());
    QCOMPARE(index.data(), QVariant("Empty"));
}

// The view opens the dialog as the cell's editor and stores the password
// when the dialog closes; the typed text shows up nowhere.
void TestRegistryEditors::passwordThroughTheView()
{
    const QString secret = QStringLiteral("Tr0ub4dor&3-s\u00e9cret");
    // Created before the fixture, so it also collects what the fixture, model and view print, and
    // ends after them.
    MessageLog log;
    Fixture f;
    const QModelIndex index = f.single(0x19C40005, QByteArray());
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    f.view.edit(index);
    PasswordDialog *d = nullptr;
    // The dialog opens from the event loop as a child of the view, so it is polled for.
    QTRY_VERIFY_WITH_TIMEOUT((d = f.view.findChild<PasswordDialog *>()) && d->isVisible(), 10000);
    // It keeps its own size and opens below its cell.
    QCOMPARE(d->size(), QSize(389, 121));
    const QRect cell = f.view.visualRect(index);
    QCOMPARE(d->pos(), f.view.viewport()->mapToGlobal(cell.bottomLeft()));
    field(d, "m_le_password")->setText(secret);
    field(d, "m_le_verify")->setText(secret);
    d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    // The value is stored when the dialog closes. Polling its size waits for that.
    QTRY_COMPARE_WITH_TIMEOUT(f.image.value(f.image.root, 0x19C40005).size(), 34, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view.findChild<PasswordDialog *>(), 10000);

    QCOMPARE(index.data(), QVariant("Set"));
    // Three roles across the row's three columns.
    for (int role : { Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole })
        for (int column = 0; column < 3; ++column)
            QVERIFY(!index.sibling(index.row(), column).data(role).toString().contains(secret));
    QVERIFY(!f.model.dump().contains(secret));
    QVERIFY(!f.image.used().contains(secret.toUtf8()));
    // Proves the capture works. Otherwise an empty log would pass the check below without meaning
    // anything.
    qDebug() << "messages are captured"; // the capture works
    QVERIFY(log.lines.contains(QStringLiteral("messages are captured")));
    for (const QString &line : log.lines)
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

void TestRegistryEditors::otherModels()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), 5);
    RegistryDelegate delegate;
    QWidget parent;
    // With a plain model the delegate falls back to the standard editor for the value's type, here
    // a QSpinBox for an int, without the registry type property.
    std::unique_ptr<QWidget> w(delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    QVERIFY(qobject_cast<QSpinBox *>(w.get()));
    QVERIFY(!w->property(RegistryDelegate::DataTypeProperty).isValid());
    delegate.setEditorData(w.get(), model.index(0, 0));
    qobject_cast<QSpinBox *>(w.get())->setValue(6);
    delegate.setModelData(w.get(), &model, model.index(0, 0));
    QCOMPARE(model.index(0, 0).data(), QVariant(6));

    // The registry's top row and invalid indexes get no editor.
    Fixture f;
    // The root row and an invalid index both get null.
    QVERIFY(!f.open(f.model.index(0, 1)));
    QVERIFY(!f.open(QModelIndex()));
}

static QComboBox *tagBox(RegistryNewItemDialog &d)
{
    return d.findChild<QComboBox *>(QStringLiteral("m_cb_tag"));
}

static QPushButton *okButton(RegistryNewItemDialog &d)
{
    return d.findChild<QPushButton *>(QStringLiteral("m_pb_ok"));
}

void TestRegistryEditors::newItemList()
{
    TagMap map;
    map.mergeDirectory(QStringLiteral(":/maps"));
    RegistryNewItemDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Add item"));
    // Ok starts disabled and stays so until a tag is chosen, even after the list is filled.
    QVERIFY(!okButton(d)->isEnabled());
    QVERIFY(okButton(d)->isDefault());
    d.initTags(&map);
    QComboBox *box = tagBox(d);
    QVERIFY(!okButton(d)->isEnabled());
    QCOMPARE(box->currentText(), QString());
    // One item per map entry, each "0x" plus eight upper-case hex digits and the name.
    QCOMPARE(box->count(), map.count());
    QCOMPARE(box->itemText(0), QStringLiteral("0xFFC40000 - General"));
    QCOMPARE(box->itemText(1), QStringLiteral("0x02C40001 - Development mode"));
    QCOMPARE(box->itemText(2), QStringLiteral("0x02C40002 - Restrict Access"));
    const int tty0 = box->findData(0xFFC40200u);
    // The item following 0xFFC40200 is 0x11C40200.
    QCOMPARE(box->itemData(tty0 + 1), QVariant(0x11C40200u));
    QCOMPARE(box->itemText(box->findData(0x10C40100u)), QStringLiteral("0x10C40100 - Mode"));
    QCOMPARE(box->itemIcon(0).pixmap(16).toImage(), map.icon(0xFFC40000).pixmap(16).toImage());

    // Choosing an entry enables Ok; Ok accepts.
    d.show();
    box->setCurrentIndex(box->findData(0x03C40003u));
    // setCurrentIndex alone does not emit activated, so the signal is raised by hand as a user's
    // choice would.
    box->activated(box->currentIndex());
    QVERIFY(okButton(d)->isEnabled());
    QCOMPARE(d.selectedTag(), 0x03C40003u);
    QSignalSpy finished(&d, &QDialog::finished);
    okButton(d)->click();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));

    // Passing null empties the list.
    d.initTags(nullptr);
    QCOMPARE(tagBox(d)->count(), 0);
}

void TestRegistryEditors::newItemSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<unsigned int>("key");
    // A typed key is read with surrounding blanks removed, "0x" or "0X", and exactly eight hex
    // digits; the key need not be in the map. Rows expecting 0 are refused and leave Ok disabled.
    QTest::newRow("typed key") << "0x03C40003" << 0x03C40003u;
    QTest::newRow("edited entry text") << "0x03C40003 - Time" << 0x03C40003u;
    QTest::newRow("upper-case X, blanks") << "  0X11c40004  " << 0x11C40004u;
    QTest::newRow("unknown key") << "0x21C4ABCD" << 0x21C4ABCDu;
    QTest::newRow("type not created") << "0x19C40099" << 0x19C40099u;
    QTest::newRow("seven digits") << "0x0123456" << 0u;
    QTest::newRow("no id") << "0x02000000" << 0u;
    QTest::newRow("not hex") << "0x0000000G" << 0u;
    QTest::newRow("no prefix") << "1203C40003" << 0u;
    QTest::newRow("empty") << "" << 0u;
}

void TestRegistryEditors::newItemSelection()
{
    QFETCH(QString, text);
    QFETCH(unsigned int, key);
    TagMap map;
    map.mergeDirectory(QStringLiteral(":/maps"));
    RegistryNewItemDialog d;
    d.initTags(&map);
    // The key is read straight from the edit text, with no activation needed.
    tagBox(d)->setEditText(text);
    QCOMPARE(d.selectedTag(), key);
    QCOMPARE(okButton(d)->isEnabled(), key != 0);
}

QTEST_MAIN(TestRegistryEditors)
#include "tst_registry_editors.moc"
