#include "dump-view.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

DumpView::DumpView(QWidget *parent, const QString &text)
    : QPlainTextEdit(parent)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Some platforms give no fixed-pitch font here; ask by the generic name.
    if (!QFontInfo(font).fixedPitch()) {
        font.setFamily(QStringLiteral("Monospace"));
        font.setStyleHint(QFont::TypeWriter);
    }
    font.setPixelSize(13);
    font.setBold(true);
    setFont(font);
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
