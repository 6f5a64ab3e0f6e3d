// The shortcut recorder: strokes and their modifiers, the counter that starts
// a new sequence, the silent setter, clearing, and its context menu.
#include "keysequence-edit.h"
#include "modal_answer.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

// Qt Test cases drive a QtKeySequenceEdit placed in a small shown window, by sending key clicks or
// hand-built key events, and check the recorded sequence, the inner line edit's text and the two
// change signals through QSignalSpy. init builds a fresh Window before each test and waits until
// the window is active and the field has focus, because several cases depend on focus moving in
// and out. The context menu is driven through TestModal::answerPopup, whose callback acts on the
// menu that the field opens. The metatype declaration lets Qt::KeyboardModifiers serve as a data
// column in translateModifiers_data.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// A window holding the field, a button to move the focus to, and an action
// whose shortcut would fire if the field let it.
struct Window
{
    QWidget window;
    // The three pointers are children of window, so they are destroyed with the Window object and
    // never deleted by hand.
    QtKeySequenceEdit *edit;
    QPushButton *other;
    QAction *action;

    // The default Ctrl+S is the same stroke that shortcutsDoNotFire types into the field, so the
    // action would fire if the field passed the keys on.
    explicit Window(const QKeySequence &actionShortcut = QKeySequence(Qt::CTRL | Qt::Key_S))
    {
        auto *layout = new QVBoxLayout(&window);
        edit = new QtKeySequenceEdit(&window);
        other = new QPushButton(QStringLiteral("other"), &window);
        layout->addWidget(edit);
        layout->addWidget(other);
        action = new QAction(&window);
        action->setShortcut(actionShortcut);
        // Adding the action to the window makes its shortcut live anywhere in that window, since a
        // QAction's default shortcut context is the window.
        window.addAction(action);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }

    // Reads the text of the first QLineEdit child inside the field, so the field is expected to
    // hold one; a null result would crash here.
    QString shown() const { return edit->findChild<QLineEdit *>()->text(); }
};

// Runs `act` on the menu that the field opens, then closes it.
void withContextMenu(QtKeySequenceEdit *edit, const std::function<void(QMenu *)> &act)
{
    // act runs while the menu is still open, and only then is the menu closed, so checks inside
    // act see its actions as shown.
    const auto menu = TestModal::answerPopup<QMenu>(
        [&](QMenu *m) {
            act(m);
            m->close();
        },
        nullptr, 10000);
    QLineEdit *line = edit->findChild<QLineEdit *>();
    // The event goes to the inner line edit at a point inside it, with the global position mapped
    // from the same local point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), line->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(line, &event);
    // answered() proves the menu really appeared; isAccepted() proves the field handled the event
    // itself instead of passing it to its parent.
    QVERIFY(menu->answered());
    QVERIFY(event.isAccepted());
}

} // namespace

class TestKeySequenceEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void recordsStrokes();
    void modifiersAlone_data();
    void modifiersAlone();
    void fifthStrokeStartsAnew();
    void leavingResetsCounter();
    void setKeySequenceIsSilent();
    void clearShortcut();
    void translateModifiers_data();
    void translateModifiers();
    void shiftThroughKeys_data();
    void shiftThroughKeys();
    void contextMenu_data();
    void contextMenu();
    void shortcutsDoNotFire();

private:
    // Reassigned by init before each test, which destroys the previous Window and all its widgets.
    std::unique_ptr<Window> w;
};

void TestKeySequenceEdit::init()
{
    // init runs before every test function and every data row, so no state carries over between
    // cases.
    w = std::make_unique<Window>();
    QVERIFY(QTest::qWaitForWindowActive(&w->window));
    QTRY_VERIFY(w->edit->hasFocus());
}

void TestKeySequenceEdit::recordsStrokes()
{
    QSignalSpy changed(w->edit, &QtKeySequenceEdit::keySequenceChanged);
    QSignalSpy notEmpty(w->edit, &QtKeySequenceEdit::keySequenceNotEmpty);

    // Each stroke emits both signals once: the first change carries Ctrl+B alone, the second the
    // full two-stroke sequence.
    QTest::keyClick(w->edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(w->edit, Qt::Key_S, Qt::ControlModifier);

    const QKeySequence expected(Qt::CTRL | Qt::Key_B, Qt::CTRL | Qt::Key_S);
    QCOMPARE(w->edit->keySequence(), expected);
    QCOMPARE(w->shown(), expected.toString(QKeySequence::NativeText));
    // The literal pins the exact text, with a comma and a space between strokes, not only
    // agreement with toString.
    QCOMPARE(w->shown(), QStringLiteral("Ctrl+B, Ctrl+S"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).value<QKeySequence>(), QKeySequence(Qt::CTRL | Qt::Key_B));
    QCOMPARE(changed.at(1).at(0).value<QKeySequence>(), expected);
    QCOMPARE(notEmpty.count(), 2);
    // Only the second notEmpty emission is read, and it is true once a stroke has been recorded.
    QCOMPARE(notEmpty.at(1).at(0).toBool(), true);
}

// Each modifier key pressed alone is ignored, except Key_Super_R, which the field records as a key
// of its own: one signal each and QKeySequence(Key_Super_R).
void TestKeySequenceEdit::modifiersAlone_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("Shift") << int(Qt::Key_Shift) << false;
    QTest::newRow("Control") << int(Qt::Key_Control) << false;
    QTest::newRow("Alt") << int(Qt::Key_Alt) << false;
    QTest::newRow("Meta") << int(Qt::Key_Meta) << false;
    QTest::newRow("left Super") << int(Qt::Key_Super_L) << false;
    QTest::newRow("AltGr") << int(Qt::Key_AltGr) << false;
    QTest::newRow("right Super") << int(Qt::Key_Super_R) << true;
}

void TestKeySequenceEdit::modifiersAlone()
{
    QFETCH(int, key);
    QFETCH(bool, recorded);
    QSignalSpy changed(w->edit, &QtKeySequenceEdit::keySequenceChanged);
    QSignalSpy notEmpty(w->edit, &QtKeySequenceEdit::keySequenceNotEmpty);

    // QTest knows no text for some of these keys: plain events instead.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w->edit, &press);
    QApplication::sendEvent(w->edit, &release);

    // An ignored modifier emits nothing, so both spies stay at zero.
    QCOMPARE(changed.count(), recorded ? 1 : 0);
    QCOMPARE(notEmpty.count(), recorded ? 1 : 0);
    QCOMPARE(w->edit->keySequence(), recorded ? QKeySequence(key) : QKeySequence());
    // A modifier alone does not use up a stroke either.
    QTest::keyClick(w->edit, Qt::Key_X);
    // A recorded Super_R took stroke one, so X becomes stroke two and the count is 2; after an
    // ignored modifier X is the first stroke and the count is 1.
    QCOMPARE(w->edit->keySequence().count(), recorded ? 2 : 1);
}

// Four strokes fill a QKeySequence, which holds at most four keys; the fifth, Alt+E, replaces them
// all instead of being dropped.
void TestKeySequenceEdit::fifthStrokeStartsAnew()
{
    const Qt::Key keys[] = {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D};
    for (Qt::Key key : keys)
        QTest::keyClick(w->edit, key, Qt::AltModifier);
    QCOMPARE(w->edit->keySequence(),
             QKeySequence(Qt::ALT | Qt::Key_A, Qt::ALT | Qt::Key_B, Qt::ALT | Qt::Key_C, Qt::ALT | Qt::Key_D));

    QSignalSpy changed(w->edit, &QtKeySequenceEdit::keySequenceChanged);
    QTest::keyClick(w->edit, Qt::Key_E, Qt::AltModifier);
    QCOMPARE(w->edit->keySequence(), QKeySequence(Qt::ALT | Qt::Key_E));
    QCOMPARE(w->shown(), QKeySequence(Qt::ALT | Qt::Key_E).toString(QKeySequence::NativeText));
    // The restart emits a single change carrying Alt+E, not a clear followed by a set.
    QCOMPARE(changed.count(), 1);
}

// Ctrl+A and Ctrl+B fill strokes one and two; after the focus goes away and comes back, Ctrl+C
// starts a new sequence instead of becoming stroke three.
void TestKeySequenceEdit::leavingResetsCounter()
{
    QTest::keyClick(w->edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->edit, Qt::Key_B, Qt::ControlModifier);
    w->other->setFocus();
    // Focus changes are polled for, because the window system may deliver them only later.
    QTRY_VERIFY(w->other->hasFocus());
    w->edit->setFocus();
    QTRY_VERIFY(w->edit->hasFocus());
    QTest::keyClick(w->edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(w->edit->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_C));
}

void TestKeySequenceEdit::setKeySequenceIsSilent()
{
    QSignalSpy changed(w->edit, &QtKeySequenceEdit::keySequenceChanged);
    QSignalSpy notEmpty(w->edit, &QtKeySequenceEdit::keySequenceNotEmpty);

    // The same sequence changes nothing, the counter included.
    QTest::keyClick(w->edit, Qt::Key_A, Qt::ControlModifier);
    // Setting the sequence the field already holds keeps the stroke count at one, so Ctrl+B is
    // appended as stroke two.
    w->edit->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_A));
    QTest::keyClick(w->edit, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(w->edit->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_B));
    // The spies are emptied so that the checks below count only what the setter itself does.
    changed.clear();
    notEmpty.clear();

    // Another sequence is shown, announced to no one, and replaced whole by
    // the next key press.
    const QKeySequence loaded(Qt::CTRL | Qt::Key_X, Qt::Key_Y);
    w->edit->setKeySequence(loaded);
    QCOMPARE(w->edit->keySequence(), loaded);
    QCOMPARE(w->shown(), loaded.toString(QKeySequence::NativeText));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(notEmpty.count(), 0);
    // The setter reset the stroke count, so F5 starts a new sequence instead of becoming stroke
    // three.
    QTest::keyClick(w->edit, Qt::Key_F5);
    QCOMPARE(w->edit->keySequence(), QKeySequence(Qt::Key_F5));
}

void TestKeySequenceEdit::clearShortcut()
{
    QSignalSpy changed(w->edit, &QtKeySequenceEdit::keySequenceChanged);
    QSignalSpy notEmpty(w->edit, &QtKeySequenceEdit::keySequenceNotEmpty);

    // Clearing a field that is already empty emits neither signal.
    w->edit->clearShortcut();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(notEmpty.count(), 0);

    // The silent setter fills the field without emitting, so the counts below come from
    // clearShortcut alone: one change carrying an empty sequence, and notEmpty with false.
    w->edit->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_Q));
    w->edit->clearShortcut();
    QVERIFY(w->edit->keySequence().isEmpty());
    QVERIFY(w->shown().isEmpty());
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.at(0).at(0).value<QKeySequence>().isEmpty());
    QCOMPARE(notEmpty.count(), 1);
    QCOMPARE(notEmpty.at(0).at(0).toBool(), false);
}

void TestKeySequenceEdit::translateModifiers_data()
{
    // Shift is kept when the text is empty, blank, a control character or a letter, and dropped
    // when the text is another printable character such as "!" or "1". The keypad flag never adds
    // a bit. Example: Ctrl+Shift with "@" gives Ctrl alone.
    QTest::addColumn<Qt::KeyboardModifiers>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bits");

    QTest::newRow("none") << Qt::KeyboardModifiers() << "a" << 0;
    QTest::newRow("Shift, letter") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "A" << int(Qt::SHIFT);
    QTest::newRow("Shift, no text") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << int(Qt::SHIFT);
    QTest::newRow("Shift, blank") << Qt::KeyboardModifiers(Qt::ShiftModifier) << " " << int(Qt::SHIFT);
    QTest::newRow("Shift, control character") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "\t"
                                               << int(Qt::SHIFT);
    QTest::newRow("Shift, symbol") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "!" << 0;
    QTest::newRow("Shift, digit") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "1" << 0;
    QTest::newRow("Ctrl Alt Meta") << (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) << ""
                                   << int(Qt::CTRL | Qt::ALT | Qt::META);
    QTest::newRow("keypad ignored") << (Qt::KeypadModifier | Qt::ControlModifier) << "5" << int(Qt::CTRL);
    QTest::newRow("Ctrl Shift symbol") << (Qt::ControlModifier | Qt::ShiftModifier) << "@" << int(Qt::CTRL);
}

void TestKeySequenceEdit::translateModifiers()
{
    QFETCH(Qt::KeyboardModifiers, state);
    QFETCH(QString, text);
    QFETCH(int, bits);
    // The result is compared as plain int bits, the form used to build QKeySequence keys.
    QCOMPARE(QtKeySequenceEdit::translateModifiers(state, text), bits);
}

void TestKeySequenceEdit::shiftThroughKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("expected");
    // The same rule applies to whole key presses: Shift+A is recorded with Shift, Shift typing "!"
    // as a bare Key_Exclam, and Shift+F2, which has no text, keeps Shift.
    QTest::newRow("Shift+A") << int(Qt::Key_A) << "A" << QKeySequence(Qt::SHIFT | Qt::Key_A);
    QTest::newRow("Shift+1 typing !") << int(Qt::Key_Exclam) << "!" << QKeySequence(Qt::Key_Exclam);
    QTest::newRow("Shift+F2") << int(Qt::Key_F2) << "" << QKeySequence(Qt::SHIFT | Qt::Key_F2);
}

void TestKeySequenceEdit::shiftThroughKeys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QKeySequence, expected);
    // The hand-built event carries exactly the text from the table, since the kept modifiers
    // depend on that text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier, text);
    QApplication::sendEvent(w->edit, &press);
    // An accepted press is not passed on to the field's parent.
    QVERIFY(press.isAccepted());
    QCOMPARE(w->edit->keySequence(), expected);
}

void TestKeySequenceEdit::contextMenu_data()
{
    QTest::addColumn<QKeySequence>("sequence");
    QTest::newRow("empty field") << QKeySequence();
    QTest::newRow("filled field") << QKeySequence(Qt::CTRL | Qt::Key_K, Qt::Key_Delete);
}

void TestKeySequenceEdit::contextMenu()
{
    QFETCH(QKeySequence, sequence);
    // The sequence is set before the spy exists, and the setter is silent anyway, so any count
    // below comes from the menu.
    w->edit->setKeySequence(sequence);
    QSignalSpy changed(w->edit, &QtKeySequenceEdit::keySequenceChanged);

    // The guarded pointer becomes null once the menu is deleted, which lets the test see that
    // after the menu has closed.
    QPointer<QMenu> shown;
    withContextMenu(w->edit, [&](QMenu *menu) {
        shown = menu;
        const QList<QAction *> actions = menu->actions();
        // Expected layout: "Clear Shortcut" first, enabled only when the field holds a sequence,
        // then a separator, then at least one more action. No entry may carry a tab in its text or
        // a shortcut of its own.
        QVERIFY(actions.size() > 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Clear Shortcut"));
        QCOMPARE(actions.at(0)->isEnabled(), !sequence.isEmpty());
        QVERIFY(actions.at(1)->isSeparator());
        for (QAction *a : actions) {
            QVERIFY2(!a->text().contains(QLatin1Char('\t')), qPrintable(a->text()));
            QVERIFY(a->shortcut().isEmpty());
        }
        // The action is triggered only when enabled, so the empty row emits nothing and the filled
        // row is cleared with exactly one change.
        if (actions.at(0)->isEnabled())
            actions.at(0)->trigger();
    });
    QVERIFY(w->edit->keySequence().isEmpty());
    QCOMPARE(changed.count(), sequence.isEmpty() ? 0 : 1);
    // The menu is deleted once it has closed.
    QTRY_VERIFY(shown.isNull());
}

void TestKeySequenceEdit::shortcutsDoNotFire()
{
    QSignalSpy fired(w->action, &QAction::triggered);
    // The stroke is recorded in the field while the window's Ctrl+S action stays silent.
    QTest::keyClick(w->edit, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fired.count(), 0);
    QCOMPARE(w->edit->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_S));

    // Elsewhere in the window the shortcut works: the test itself is sound.
    w->other->setFocus();
    QTRY_VERIFY(w->other->hasFocus());
    // The same keys sent to the button fire the action once, which shows that the silence above
    // came from the field.
    QTest::keyClick(w->other, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fired.count(), 1);
}

QTEST_MAIN(TestKeySequenceEdit)
#include "tst_keysequence_edit.moc"
