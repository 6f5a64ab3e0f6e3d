/*
 * Checks DumpView as a read-only plain text view: its bold 13-pixel fixed-pitch font, a size hint
 * of 80 by 24 character cells, typing that leaves the text as it was, and a 200-character line
 * that stays one layout line with a horizontal scroll range instead of wrapping.
 */
#include "dump-view.h"

#include <QFontInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

class TestDumpView : public QObject
{
    Q_OBJECT

private slots:
    void emptyView();
    void readOnlyText();
};

void TestDumpView::emptyView()
{
    DumpView view;
    QVERIFY(view.toPlainText().isEmpty());
    QVERIFY(view.isReadOnly());
    QCOMPARE(view.lineWrapMode(), QPlainTextEdit::NoWrap);

    const QFont font = view.font();
    QVERIFY(font.bold());
    QCOMPARE(font.pixelSize(), 13);
    QVERIFY(QFontInfo(font).fixedPitch());

    // Sized for 80 columns and 24 lines of that font.
    const QFontMetrics metrics(font);
    QCOMPARE(view.sizeHint(), QSize(80 * metrics.horizontalAdvance(QLatin1Char('M')), 24 * metrics.lineSpacing()));
}

void TestDumpView::readOnlyText()
{
    const QString line = QString(200, QLatin1Char('x'));
    QWidget parent;
    // The constructor takes the parent and the initial text; the line break splits it into two
    // blocks.
    auto *view = new DumpView(&parent, line + QStringLiteral("\n0000: 00 01"));
    QCOMPARE(view->parentWidget(), &parent);
    QCOMPARE(view->document()->blockCount(), 2);
    QCOMPARE(view->document()->firstBlock().text(), line);

    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("abc"));
    QTest::keyClick(view, Qt::Key_Delete);
    // Key presses and Delete leave the text exactly as given.
    QCOMPARE(view->toPlainText(), line + QStringLiteral("\n0000: 00 01"));

    // Long lines scroll sideways instead of wrapping.
    parent.resize(300, 200);
    view->resize(300, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent, 5000));
    QCOMPARE(view->document()->firstBlock().layout()->lineCount(), 1);
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
}

QTEST_MAIN(TestDumpView)
#include "tst_dumpview.moc"
