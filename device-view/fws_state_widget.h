#ifndef DEVICE_VIEW_FWS_STATE_WIDGET_H
#define DEVICE_VIEW_FWS_STATE_WIDGET_H

#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>

// Paints the "State" cell of a device whose transfer runs (the model gives
// its percentage under Qt::UserRole) as a progress bar with the cell's text.
class FWSStateDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum { StateColumn = 3 };

    explicit FWSStateDelegate(QObject *parent = nullptr);
    ~FWSStateDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Reused by every paint.
    mutable QStyleOptionProgressBar progress;
};

#endif
