/*
 * Records a shortcut by listening to key presses instead of typing text. The strokes build up in
 * m_keySequence, with m_num as the slot the next stroke fills, and the read-only line edit only
 * shows the result. Focus goes to the widget itself through the focus proxy, and the line edit's
 * context menu is swapped for one that has a clear command. setKeySequence and focus loss set
 * m_num back to 0, so the next press starts a new sequence. Only a key press or clearShortcut
 * emits the two change signals.
 */
#include "keysequence-edit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <memory>

QtKeySequenceEdit::QtKeySequenceEdit(QWidget *parent)
    : QWidget(parent), m_lineEdit(new QLineEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lineEdit);
    // The filter lets showContextMenu replace the line edit's own menu.
    m_lineEdit->installEventFilter(this);
    m_lineEdit->setReadOnly(true);
    // Keys and focus go to this widget, which records the strokes; the line edit only shows them.
    m_lineEdit->setFocusProxy(this);
    setFocusPolicy(m_lineEdit->focusPolicy());
    setAttribute(Qt::WA_InputMethodEnabled);
}

QtKeySequenceEdit::~QtKeySequenceEdit() = default;

QKeySequence QtKeySequenceEdit::keySequence() const
{
    return m_keySequence;
}

void QtKeySequenceEdit::setKeySequence(const QKeySequence &sequence)
{
    if (sequence == m_keySequence)
        return;
    // The next press overwrites slot 0, so the loaded sequence is replaced rather than extended.
    m_num = 0;
    m_keySequence = sequence;
    m_lineEdit->setText(m_keySequence.toString(QKeySequence::NativeText));
}

void QtKeySequenceEdit::clearShortcut()
{
    // Clearing an empty sequence emits nothing.
    if (m_keySequence.isEmpty())
        return;
    setKeySequence(QKeySequence());
    emit keySequenceChanged(m_keySequence);
    emit keySequenceNotEmpty(false);
}

int QtKeySequenceEdit::translateModifiers(Qt::KeyboardModifiers state, const QString &text)
{
    int result = 0;
    // A printable character other than a letter or a blank already carries
    // the effect of Shift ("!" rather than Shift+1).
    if (state & Qt::ShiftModifier) {
        // Shift+1 with the text "!" gives no SHIFT bit; Shift+A with the text "A" does, and so
        // does Shift+F5, whose text is empty.
        if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isLetter() || text.at(0).isSpace())
            result |= Qt::SHIFT;
    }
    if (state & Qt::ControlModifier)
        result |= Qt::CTRL;
    if (state & Qt::MetaModifier)
        result |= Qt::META;
    if (state & Qt::AltModifier)
        result |= Qt::ALT;
    return result;
}

void QtKeySequenceEdit::handleKeyEvent(QKeyEvent *e)
{
    const int key = e->key();
    // Modifiers pressed alone are part of the next stroke, not one of their
    // own; the right Super key is an ordinary key on many keyboards.
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Meta || key == Qt::Key_Alt
        || key == Qt::Key_Super_L || key == Qt::Key_AltGr)
        return;

    const int stroke = key | translateModifiers(e->modifiers(), e->text());
    int k[4] = {0, 0, 0, 0};
    // Keeps the strokes in front of the slot being filled. Example: with m_num at 1 and the
    // sequence "Ctrl+A", a press of B gives "Ctrl+A, B".
    for (int i = 0; i < m_num && i < m_keySequence.count(); ++i)
        k[i] = m_keySequence[uint(i)];
    k[m_num] = stroke;
    // After the fourth stroke the slot wraps to 0, so a fifth press begins a new one-stroke
    // sequence.
    m_num = (m_num + 1) % 4;

    m_keySequence = QKeySequence(k[0], k[1], k[2], k[3]);
    m_lineEdit->setText(m_keySequence.toString(QKeySequence::NativeText));
    e->accept();
    emit keySequenceChanged(m_keySequence);
    emit keySequenceNotEmpty(!m_keySequence.isEmpty());
}

bool QtKeySequenceEdit::event(QEvent *e)
{
    // Accepting the override makes Qt deliver every combination here as a key
    // press instead of firing a shortcut of the window.
    switch (e->type()) {
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
        e->accept();
        return true;
    default:
        return QWidget::event(e);
    }
}

bool QtKeySequenceEdit::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_lineEdit && e->type() == QEvent::ContextMenu) {
        // The line edit's editing menu is replaced by the shortened one below.
        showContextMenu(static_cast<QContextMenuEvent *>(e)->globalPos());
        e->accept();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void QtKeySequenceEdit::showContextMenu(const QPoint &globalPos)
{
    // The menu is deleted when exec returns; the clear action, whose parent is the menu, goes with
    // it.
    std::unique_ptr<QMenu> menu(m_lineEdit->createStandardContextMenu());
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        // The line edit's own key names would only confuse in a field that
        // records keys.
        action->setShortcut(QKeySequence());
        QString text = action->text();
        const int tab = text.lastIndexOf(QLatin1Char('\t'));
        // A tab at index 0 leaves the text as it is.
        if (tab > 0) {
            text.truncate(tab);
            action->setText(text);
        }
    }

    auto *clear = new QAction(tr("Clear Shortcut"), menu.get());
    // The clear command comes first, with a separator after it, whether or not the standard menu
    // has any actions.
    if (actions.isEmpty()) {
        menu->addAction(clear);
        menu->addSeparator();
    } else {
        QAction *first = actions.first();
        menu->insertAction(first, clear);
        menu->insertSeparator(first);
    }
    clear->setEnabled(!m_keySequence.isEmpty());
    connect(clear, &QAction::triggered, this, &QtKeySequenceEdit::clearShortcut);
    menu->exec(globalPos);
}

void QtKeySequenceEdit::keyPressEvent(QKeyEvent *e)
{
    handleKeyEvent(e);
    // Modifier keys pressed alone are accepted too, though handleKeyEvent ignores them.
    e->accept();
}

void QtKeySequenceEdit::keyReleaseEvent(QKeyEvent *e)
{
    QCoreApplication::sendEvent(m_lineEdit, e);
}

void QtKeySequenceEdit::focusInEvent(QFocusEvent *e)
{
    QCoreApplication::sendEvent(m_lineEdit, e);
    // Selecting all shows that the next press replaces what is shown.
    m_lineEdit->selectAll();
    QWidget::focusInEvent(e);
}

void QtKeySequenceEdit::focusOutEvent(QFocusEvent *e)
{
    // Recording starts over when the field gets the focus again.
    m_num = 0;
    QCoreApplication::sendEvent(m_lineEdit, e);
    QWidget::focusOutEvent(e);
}
