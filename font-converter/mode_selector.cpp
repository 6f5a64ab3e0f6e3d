/*
 * Keeps the glyph editor's three mode actions in one exclusive group and reports a user's choice
 * as modeChanged. setMode checks an action from code, which QActionGroup::triggered does not
 * report, so it announces nothing.
 */
#include "mode_selector.h"

#include "glyph_editor_resources.h"

#include <QAction>
#include <QActionGroup>

ModeSelector::ModeSelector(QObject *parent)
    : QObject(parent), m_group(new QActionGroup(this))
{
    initGlyphEditorResources();
    m_group->setExclusive(true);
    const struct { const char *icon; QString text; } modes[] = {
        { ":/icons/i16_paint.png", tr("Paint") },
        { ":/icons/i16_select.png", tr("Select") },
        { ":/icons/i16_select_bg.png", tr("Select (Transparent Background)") },
    };
    for (int i = 0; i < 3; ++i) {
        m_actions[i] = new QAction(QIcon(QLatin1String(modes[i].icon)), modes[i].text, m_group);
        m_actions[i]->setCheckable(true);
    }
    m_actions[SelectTransparentMode]->setChecked(true);
    connect(m_group, &QActionGroup::triggered, this, &ModeSelector::modeTriggered);
}

void ModeSelector::setMode(EditMode mode)
{
    if (mode >= PaintMode && mode <= SelectTransparentMode)
        m_actions[mode]->setChecked(true);
}

void ModeSelector::modeTriggered(QAction *action)
{
    for (int i = 0; i < 3; ++i) {
        if (m_actions[i] == action) {
            // Each action's index in m_actions is its EditMode value, so the order of the modes
            // table must follow the enum.
            emit modeChanged(EditMode(i));
            return;
        }
    }
}
