// kzmsgui's window with its two editing dialogs: the style dialog stores
// and shows each change at once and reverts it; the bookmark dialog edits
// the window's current list, follows the window's style, and survives the
// list and the definitions being replaced while it is open. Each exists at
// most once and is raised by a second command.

#include "mainwindow-fixture.h"

#include "bookmark-dialog.h"
#include "bookmark-model.h"
#include "bookmark-widget.h"
#include "colorpicker.h"
#include "style-dialog.h"

#include "form_check.h"
#include "requirement.h"

#include <QFontComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

using FormCheck::child;

namespace {

const int Wait = 10000;

StyleSettings storedStyle()
{
    StyleSettings s;
    s.restoreFromSettings(QStringLiteral("MainWindow/Style"));
    return s;
}

// A list of bookmarks named by the letters, each with a message.
BookmarkList *listOf(const QString &letters)
{
    auto *list = new BookmarkList;
    for (const QChar letter : letters) {
        auto *a = new QAction(QString(letter), nullptr);
        a->setData(QStringLiteral("Msg=(Count=1)"));
        list->addAction(a, -1);
    }
    list->setClean();
    return list;
}

// A family other than the given one, or an empty string.
QString otherFamily(const QString &family)
{
    for (const QString &f : QFontDatabase().families())
        if (f != family)
            return f;
    return QString();
}

} // namespace

class TestMainWindowDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void styleStoredAndShown();
    void styleReverted();
    void bookmarkDialogOnTheWindowsList();
    void bookmarkDialogOutlivesListAndDefinitions();
};

void TestMainWindowDialogs::initTestCase()
{
    WindowRig::setIdentity();
}

void TestMainWindowDialogs::init()
{
    QSettings().clear();
}

void TestMainWindowDialogs::styleStoredAndShown()
{
    WindowRig rig;
    MainWindow &w = *rig.window;
    w.message(QStringLiteral("a row to colour"));
    QAction *style = rig.action("m_act_style");
    QVERIFY(style->isEnabled());

    style->trigger();
    auto *d = w.findChild<StyleSettingsDialog *>();
    QVERIFY(d);
    QTRY_VERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    // A second command raises the open dialog.
    style->trigger();
    QCOMPARE(w.findChildren<StyleSettingsDialog *>().size(), 1);

    const QColor colour(10, 20, 30);
    child<QtColorPicker>(d, "m_clr_background")->setCurrentColor(colour);
    QCOMPARE(w.style()->colors[StyleColor::Background], colour);
    QCOMPARE(storedStyle().colors[StyleColor::Background], colour);
    const QModelIndex row = w.traceModel()->index(w.traceModel()->rowCount() - 1, TraceModel::TextColumn);
    QCOMPARE(row.data(Qt::BackgroundRole).value<QColor>(), colour);
    QCOMPARE(rig.view()->palette().color(QPalette::Base), w.style()->palette().color(QPalette::Base));

    // The bookmark dialog, open meanwhile, takes the code font.
    rig.action("m_act_edit_bookmarks")->trigger();
    auto *bookmarks = w.findChild<BookmarkDialog *>();
    QVERIFY(bookmarks);
    auto *code = child<QFontComboBox>(d, "m_fc_code");
    const QString family = otherFamily(code->currentFont().family());
    VZ_REQUIRE_PROGRAM(!family.isEmpty(), "a second font family (fonts-dejavu-core, fonts-dejavu-extra)");
    code->setCurrentFont(QFont(family));
    QCOMPARE(w.style()->codeFont.family(), code->currentFont().family());
    QCOMPARE(child<QPlainTextEdit>(bookmarks, "m_te_message")->font().family(), code->currentFont().family());
    QCOMPARE(storedStyle().codeFont.family(), code->currentFont().family());

    // Close keeps the changes; the dialog goes, and the next command makes
    // a new one showing the stored style.
    QTest::mouseClick(child<QPushButton>(d, "m_pb_close"), Qt::LeftButton);
    QTRY_VERIFY(w.findChildren<StyleSettingsDialog *>().isEmpty());
    QCOMPARE(w.style()->colors[StyleColor::Background], colour);
    style->trigger();
    d = w.findChild<StyleSettingsDialog *>();
    QVERIFY(d);
    QCOMPARE(child<QtColorPicker>(d, "m_clr_background")->currentColor(), colour);
}

void TestMainWindowDialogs::styleReverted()
{
    WindowRig rig;
    MainWindow &w = *rig.window;
    const StyleSettings before = *w.style();
    rig.action("m_act_style")->trigger();
    auto *d = w.findChild<StyleSettingsDialog *>();
    QVERIFY(d);
    QTRY_VERIFY(d->isVisible());
    child<QtColorPicker>(d, "m_clr_text")->setCurrentColor(QColor(1, 2, 3));
    child<QtColorPicker>(d, "m_clr_connection2_msg_tx")->setCurrentColor(QColor(4, 5, 6));
    QCOMPARE(storedStyle().colors[StyleColor::Text], QColor(1, 2, 3));

    // Escape undoes both, in the window and in the settings, and closes.
    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(w.findChildren<StyleSettingsDialog *>().isEmpty());
    for (int i = 0; i < StyleColor::Count; ++i) {
        QCOMPARE(w.style()->colors[i], before.colors[i]);
        QCOMPARE(storedStyle().colors[i], before.colors[i]);
    }
}

void TestMainWindowDialogs::bookmarkDialogOnTheWindowsList()
{
    const QString defs = WindowRig::writeDefinitions(QStringLiteral("dialogs.mtdef"));
    WindowRig rig({ QStringLiteral("-d"), defs });
    MainWindow &w = *rig.window;
    QTRY_VERIFY_WITH_TIMEOUT(w.lookupTable(), Wait);
    w.setBookmarks(listOf(QStringLiteral("AB")));
    QAction *edit = rig.action("m_act_edit_bookmarks");
    QVERIFY(edit->isEnabled());

    edit->trigger();
    auto *d = w.findChild<BookmarkDialog *>();
    QVERIFY(d);
    QTRY_VERIFY(d->isVisible());
    QVERIFY(!d->isModal());
    QCOMPARE(child<QPlainTextEdit>(d, "m_te_message")->font().family(), w.style()->codeFont.family());
    edit->trigger();
    QCOMPARE(w.findChildren<BookmarkDialog *>().size(), 1);

    // It edits the window's list, with the window's names.
    auto *view = child<QListView>(d, "m_lv_bookmarks");
    QCOMPARE(view->model(), w.bookmarkModel());
    view->setCurrentIndex(w.bookmarkModel()->index(1, 0));
    child<QLineEdit>(d, "m_le_text")->setText(QStringLiteral("Count two"));
    child<QPlainTextEdit>(d, "m_te_message")->setPlainText(QStringLiteral("Msg=(Count=2)"));
    QCOMPARE(child<QLabel>(d, "m_lbl_warning_text")->text(), QStringLiteral("Valid message"));
    QTest::mouseClick(child<QPushButton>(d, "m_pb_apply"), Qt::LeftButton);
    QCOMPARE(w.bookmarkList()->action(1)->text(), QStringLiteral("Count two"));
    QVERIFY(rig.action("m_act_save_bookmarks")->isEnabled());
    QCOMPARE(w.bookmarkWidget()->view()->model()->index(1, 0).data().toString(), QStringLiteral("Count two"));

    // Closed, it is gone; the next command makes a new one.
    d->close();
    QTRY_VERIFY(w.findChildren<BookmarkDialog *>().isEmpty());
    edit->trigger();
    QVERIFY(w.findChild<BookmarkDialog *>());
}

// The window deletes its list, with the actions, and its name table when it
// takes others; the open dialog never reaches them again (ASan watches).
void TestMainWindowDialogs::bookmarkDialogOutlivesListAndDefinitions()
{
    const QString defs = WindowRig::writeDefinitions(QStringLiteral("outlive.mtdef"));
    WindowRig rig({ QStringLiteral("-d"), defs });
    MainWindow &w = *rig.window;
    QTRY_VERIFY_WITH_TIMEOUT(w.lookupTable(), Wait);
    w.setBookmarks(listOf(QStringLiteral("ABC")));
    rig.action("m_act_edit_bookmarks")->trigger();
    auto *d = w.findChild<BookmarkDialog *>();
    QVERIFY(d);
    auto *view = child<QListView>(d, "m_lv_bookmarks");
    auto *message = child<QPlainTextEdit>(d, "m_te_message");
    auto *verdict = child<QLabel>(d, "m_lbl_warning_text");

    // Other definitions while a message is being edited.
    view->setCurrentIndex(w.bookmarkModel()->index(2, 0));
    message->setPlainText(QStringLiteral("Msg=(Count=3)"));
    QCOMPARE(verdict->text(), QStringLiteral("Valid message"));
    QByteArray renamed = Sim::definitionsFile();
    renamed.replace("\"Count\"", "\"Total\"");
    QVERIFY(renamed.contains("\"Total\""));
    QVERIFY(w.loadDefinitionFile(WindowRig::writeDefinitions(QStringLiteral("renamed.mtdef"), renamed)));
    message->setPlainText(QStringLiteral("Msg=(Count=4)"));
    QCOMPARE(verdict->text(), QStringLiteral("Tag Count not defined"));
    message->setPlainText(QStringLiteral("Msg=(Total=4)"));
    QCOMPARE(verdict->text(), QStringLiteral("Valid message"));

    // Another list while the edit is unapplied: the editor empties.
    QPointer<QAction> edited = w.bookmarkList()->action(2);
    w.setBookmarks(listOf(QStringLiteral("XY")));
    QVERIFY(edited.isNull());
    QCOMPARE(view->model(), w.bookmarkModel());
    QVERIFY(!child<QGroupBox>(d, "m_grp_edit")->isEnabled());
    QVERIFY(!child<QPushButton>(d, "m_pb_apply")->isEnabled());
    QTest::mouseClick(child<QPushButton>(d, "m_pb_apply"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(d, "m_pb_revert"), Qt::LeftButton);

    // The new list is edited as the old one was.
    view->setCurrentIndex(w.bookmarkModel()->index(1, 0));
    QCOMPARE(child<QLineEdit>(d, "m_le_text")->text(), QStringLiteral("Y"));
    child<QLineEdit>(d, "m_le_text")->setText(QStringLiteral("Y2"));
    QTest::mouseClick(child<QPushButton>(d, "m_pb_apply"), Qt::LeftButton);
    QCOMPARE(w.bookmarkList()->action(1)->text(), QStringLiteral("Y2"));
}

QTEST_MAIN(TestMainWindowDialogs)
#include "tst_mainwindow_dialogs.moc"
