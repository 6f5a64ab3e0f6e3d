// The registry view as the configuration dialog shows it (model, delegate
// and the built-in key map over an image of every type), with the enum
// chooser open, and the "Add item" and password dialogs. With VZ_SCREENSHOT
// set, the pictures are saved as <VZ_SCREENSHOT>-<name>.png, so that they
// can be looked at (for example under xvfb-run).
#include "password_dialog.h"
#include "registry_delegate.h"
#include "registry_fixture.h"
#include "registry_model.h"
#include "registry_new_item_dialog.h"
#include "tagmap.h"
#include "tree-view.h"
#include "window_shot.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QtTest>

using namespace RegistryTest;

class TestRegistryScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void registryView();
    void dialogs();
};

static QImage shot(QWidget *w)
{
    return WindowShot::grab(w);
}

static void save(const QImage &image, const char *name)
{
    const QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!path.isEmpty())
        QVERIFY(image.save(path + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".png")));
}

void TestRegistryScreenshot::registryView()
{
    Image image;
    image.fillEveryType();
    TagMap map;
    map.mergeDirectory(QStringLiteral(":/maps"));
    RegistryModel model;
    model.rootLabel = QStringLiteral("Config");
    model.setTagMap(&map);
    model.setRegistryHandle(image.root);
    RegistryDelegate delegate;
    RowTreeView view;
    view.setAlternatingRowColors(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.header()->resizeSection(0, 250);
    view.header()->resizeSection(1, 150);
    view.expandAll();
    view.resize(800, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QModelIndex network = model.index(1, 0, model.index(0, 0));
    const QModelIndex mode = model.index(0, 1, network);
    view.setCurrentIndex(mode);
    view.edit(mode);
    QComboBox *chooser = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((chooser = view.findChild<QComboBox *>()) && chooser->isVisible(), 10000);
    QCOMPARE(chooser->currentText(), QStringLiteral("2 - Static"));
    QTest::qWait(50);
    const QImage picture = shot(&view);
    QCOMPARE(picture.size(), view.size());
    save(picture, "registry");
    QVERIFY(!model.isDirty());

    // The password dialog opens as the editor of its cell.
    view.setCurrentIndex(QModelIndex());
    const QModelIndex password = model.index(3, 1, model.index(0, 0, model.index(0, 0)));
    view.edit(password);
    PasswordDialog *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = view.findChild<PasswordDialog *>()) && dialog->isVisible(), 10000);
    QTest::qWait(100);
    if (QScreen *screen = view.screen())
        save(screen->grabWindow(0).toImage(), "screen");
}

void TestRegistryScreenshot::dialogs()
{
    TagMap map;
    map.mergeDirectory(QStringLiteral(":/maps"));
    RegistryNewItemDialog add;
    add.initTags(&map);
    add.show();
    QVERIFY(QTest::qWaitForWindowExposed(&add));
    QTest::qWait(50);
    save(shot(&add), "add-item");

    PasswordDialog password;
    password.show();
    QVERIFY(QTest::qWaitForWindowExposed(&password));
    QTest::qWait(50);
    save(shot(&password), "password");
}

QTEST_MAIN(TestRegistryScreenshot)
#include "tst_registry_screenshot.moc"
