// The bookmark dock's list: a click, a double-click and Return on a row
// each trigger that row's bookmark exactly once, whatever the style says
// about activating on a single click.

#include "bookmark-list.h"
#include "bookmark-model.h"
#include "bookmark-widget.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QProxyStyle>
#include <QtTest>

namespace {

// A style that activates items on a single click, as some desktops do.
class SingleClickStyle : public QProxyStyle
{
public:
    // Returns 1 for the single-click activation hint and leaves every other hint to the base
    // style, so the view also activates items on a plain click.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *answer) const override
    {
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

} // namespace

class TestBookmarkWidget : public QObject
{
    Q_OBJECT

private slots:
    void triggersOnce_data();
    void triggersOnce();
    void noModel();
};

// Four gestures, each run with the default style and with the single-click style, give eight rows;
// addRow formats each name printf-style with the suffix.
void TestBookmarkWidget::triggersOnce_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("singleClickStyle");
    for (const bool single : { false, true }) {
        const char *style = single ? " (activates on one click)" : "";
        QTest::addRow("click%s", style) << "click" << single;
        QTest::addRow("double-click%s", style) << "double" << single;
        QTest::addRow("Return%s", style) << "return" << single;
        QTest::addRow("click, then Return%s", style) << "click+return" << single;
    }
}

void TestBookmarkWidget::triggersOnce()
{
    QFETCH(QString, gesture);
    QFETCH(bool, singleClickStyle);
    BookmarkList list;
    for (const char *name : { "A", "B", "C" })
        list.addAction(new QAction(QString::fromLatin1(name), nullptr));
    BookmarkModel model(&list);
    BookmarkWidget widget;
    SingleClickStyle style;
    // Only the view gets the single-click style, and before the model is set.
    if (singleClickStyle)
        widget.view()->setStyle(&style);
    widget.setModel(&model);
    widget.resize(200, 200);
    widget.show();
    // Mouse events at item positions need the window mapped and laid out, so the test waits until
    // it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy activated(&list, &BookmarkList::activated);

    QListView *view = widget.view();
    // Gestures aim at the centre of row B's rectangle, in viewport coordinates, where the view
    // takes its mouse events.
    const QPoint b = view->visualRect(model.index(1, 0)).center();
    int expected = 1;
    // Under either style a plain click must trigger B once, not once for the click and again for
    // activation.
    if (gesture == QLatin1String("click")) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, b);
    } else if (gesture == QLatin1String("double")) {
        // As the window system delivers it: press, release, double-click, release.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, b);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, b);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, b);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, b);
    } else {
        // After a click, Return triggers B a second time, so two activations are expected; for
        // Return alone, B is made current without a click and Return triggers it once.
        if (gesture == QLatin1String("click+return")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, b);
            expected = 2;
        } else {
            view->setCurrentIndex(model.index(1, 0));
        }
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
    }
    // Every activation must carry B's action, never another row's.
    QCOMPARE(activated.count(), expected);
    for (const auto &args : activated)
        QCOMPARE(args.at(0).value<QAction *>(), list.action(1));
}

// Clicks with no model and with an empty model must not trigger anything or fail, and
// setModel(nullptr) must leave the view with no model or an empty one.
void TestBookmarkWidget::noModel()
{
    BookmarkWidget widget;
    widget.resize(200, 200);
    widget.show();
    QTest::mouseClick(widget.view()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    BookmarkList list;
    BookmarkModel model(&list);
    widget.setModel(&model); // empty: nothing to trigger
    QTest::mouseClick(widget.view()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    widget.setModel(nullptr);
    QVERIFY(!widget.view()->model() || widget.view()->model()->rowCount() == 0);
}

QTEST_MAIN(TestBookmarkWidget)
#include "tst_bookmark_widget.moc"
