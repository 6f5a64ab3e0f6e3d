#include "fws_state_widget.h"

#include <QApplication>
#include <QStyle>

FWSStateDelegate::FWSStateDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    progress.minimum = 0;
    progress.maximum = 100;
    progress.textVisible = true;
}

FWSStateDelegate::~FWSStateDelegate() = default;

void FWSStateDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant percent = index.column() == StateColumn ? index.data(Qt::UserRole) : QVariant();
    if (percent.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    progress.rect = option.rect;
    progress.progress = qBound(0, percent.toInt(), 100);
    progress.text = index.data(Qt::DisplayRole).toString();
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &progress, painter);
}
