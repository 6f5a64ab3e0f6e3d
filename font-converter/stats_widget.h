#ifndef STATS_WIDGET_H
#define STATS_WIDGET_H

#include <QChar>
#include <QWidget>

class Font;
class QLabel;
class Ui_StatsWidget;

// The statistics panel: the ten character lists of the last scan, the
// size figures and a busy picture while a scan runs. Clicking a row steps
// through its characters, one glyphClicked per click.
class StatsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StatsWidget(Font *font, QWidget *parent = nullptr);
    ~StatsWidget() override;

    // The whole character list shown in a row; empty for another number.
    QString labelText(int row) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void scanStarted();
    void scanDone();
    void fontChanged();

signals:
    void glyphClicked(QChar ch);

private:
    Ui_StatsWidget *ui;
    Font *font;
    QLabel *labels[10][2];
    int clickedRow = -1;
    int clickPosition = -1;
};

#endif
