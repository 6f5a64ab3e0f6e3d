#include "dump-view.h"

#include "fixedfont.h"

#include <QFontDatabase>
#include <QFontMetrics>

DumpView::DumpView(QWidget *parent, const QString &text)
    : QPlainTextEdit(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setBold(true);
    // Checked as it is drawn: a face may be fixed-pitch in one weight only.
    setFont(Tools::fixedPitchFont(font));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    if (!text.isEmpty())
        setPlainText(text);
}

QSize DumpView::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(80 * metrics.horizontalAdvance(QLatin1Char('M')), 24 * metrics.lineSpacing());
}
