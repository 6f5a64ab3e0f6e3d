#ifndef MODE_SELECTOR_H
#define MODE_SELECTOR_H

#include "glyph_widget.h"

#include <QObject>

class QAction;
class QActionGroup;

// The glyph editor's three modes as an exclusive group of checkable actions,
// for the main window's tool bar. Starts in the transparent selection mode.
class ModeSelector : public QObject
{
    Q_OBJECT

public:
    explicit ModeSelector(QObject *parent = nullptr);

    QActionGroup *actionGroup() const { return m_group; }

public slots:
    // Checks the mode's action without announcing it.
    void setMode(EditMode mode);

signals:
    void modeChanged(EditMode mode);

private slots:
    void modeTriggered(QAction *action);

private:
    QActionGroup *m_group;
    QAction *m_actions[3];
};

#endif
