/*
 * Shows a bookmark model in a list view and triggers the action behind a row when it is clicked or
 * activated from the keyboard. An event filter on the view and its viewport records whether the
 * latest input was mouse or keyboard. That flag decides whether an activation triggers the action.
 */
#include "bookmark-widget.h"

#include "bookmark-model.h"

#include <QAction>
#include <QEvent>
#include <QListView>
#include <QVBoxLayout>

BookmarkWidget::BookmarkWidget(QWidget *parent) : QWidget(parent), m_view(new QListView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    connect(m_view, &QListView::clicked, this, &BookmarkWidget::trigger);
    connect(m_view, &QListView::activated, this, &BookmarkWidget::onActivated);
    // Mouse events reach the viewport and key events reach the view, so both are watched.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

BookmarkWidget::~BookmarkWidget() = default;

void BookmarkWidget::setModel(BookmarkModel *model)
{
    m_model = model;
    m_view->setModel(model);
}

bool BookmarkWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        m_byMouse = true;
        break;
    case QEvent::KeyPress:
        m_byMouse = false;
        break;
    default:
        break;
    }
    // The filter only observes: every event still goes on to the view.
    return QWidget::eventFilter(watched, event);
}

void BookmarkWidget::onActivated(const QModelIndex &index)
{
    // The mouse's activations come with a click, which has triggered already.
    if (!m_byMouse)
        trigger(index);
}

void BookmarkWidget::trigger(const QModelIndex &index)
{
    if (!m_model)
        return;
    if (QAction *action = m_model->index2action(index))
        action->activate(QAction::Trigger);
}
