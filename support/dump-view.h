#ifndef DUMP_VIEW_H
#define DUMP_VIEW_H

#include <QPlainTextEdit>

// A read-only view of a text dump in a fixed-pitch font, 80 by 24 characters.
class DumpView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DumpView(QWidget *parent = nullptr, const QString &text = QString());

    QSize sizeHint() const override;
};

#endif
