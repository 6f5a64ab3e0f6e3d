#ifndef VZ_KEYSEQUENCE_EDIT_H
#define VZ_KEYSEQUENCE_EDIT_H

#include <QKeySequence>
#include <QWidget>

class QLineEdit;

// A field that records a shortcut as it is pressed: up to four strokes with
// their modifiers, shown in the platform's native text in a read-only line
// edit. While the field has the focus no shortcut of the application fires,
// so any combination can be recorded.
class QtKeySequenceEdit : public QWidget
{
    Q_OBJECT
public:
    explicit QtKeySequenceEdit(QWidget *parent = nullptr);
    ~QtKeySequenceEdit() override;

    QKeySequence keySequence() const;

    // The modifier bits of a stroke: Shift only where the key's text does not
    // already show it (a letter, a blank or no printable text).
    static int translateModifiers(Qt::KeyboardModifiers state, const QString &text);

public slots:
    // Loads a sequence without telling anyone; the next key press starts anew.
    void setKeySequence(const QKeySequence &sequence);
    void clearShortcut();

signals:
    void keySequenceChanged(const QKeySequence &sequence);
    void keySequenceNotEmpty(bool notEmpty);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void handleKeyEvent(QKeyEvent *e);
    void showContextMenu(const QPoint &globalPos);

    int m_num = 0;
    QKeySequence m_keySequence;
    QLineEdit *m_lineEdit;
};

#endif
