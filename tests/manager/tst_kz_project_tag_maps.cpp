// The key maps that the Firmware Server tab gives a device's configuration
// dialog, found from a project that kzmgr has opened from its file: the
// TagMap setting as the file stores it, or the ".csv" file and "tagmaps"
// folder beside the project file.
#include "dialog_answers.h"
#include "fws_client_registry_dialog.h"
#include "fws_state_widget.h"
#include "project_fixture.h"
#include "tagmap.h"

#include <QMessageBox>
#include <QtTest>

using namespace WorkspaceTest;

class TestKzProjectTagMaps : public QObject
{
    Q_OBJECT

private slots:
    void keyNames_data();
    void keyNames();
};

void TestKzProjectTagMaps::keyNames_data()
{
    QTest::addColumn<QString>("setting"); // the project's TagMap attribute
    QTest::addColumn<QString>("shared");  // the name of key 0x01C40101
    QTest::addColumn<QString>("own");     // the name of key 0x01C40103
    QTest::newRow("no setting: beside the project, file first") << QString() << "From file" << QString();
    QTest::newRow("relative setting") << "maps/own.csv" << QString() << "Own map";
    QTest::newRow("setting naming a folder") << "maps" << QString() << "Own map";
}

void TestKzProjectTagMaps::keyNames()
{
    QFETCH(QString, setting);
    QFETCH(QString, shared);
    QFETCH(QString, own);
    const QString attribute = setting.isEmpty() ? QString() : QStringLiteral(" TagMap=\"%1\"").arg(setting);
    ProjectFixture f(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009/42\">\n"
                                    "<Project Name=\"Demo\" Version=\"1.0\"%1>\n</Project>\n</VantrelProject>\n")
                         .arg(attribute)
                         .toUtf8());
    TestFiles::writeAll(f.folder + QStringLiteral("/demo.csv"), "\"0x01C40101\",\"From file\",\"\",\"\",\"\"\n");
    QVERIFY(QDir().mkpath(f.folder + QStringLiteral("/tagmaps")));
    TestFiles::writeAll(f.folder + QStringLiteral("/tagmaps/a.csv"),
                        "\"0x01C40101\",\"From folder\",\"\",\"\",\"\"\n");
    QVERIFY(QDir().mkpath(f.folder + QStringLiteral("/maps")));
    TestFiles::writeAll(f.folder + QStringLiteral("/maps/own.csv"), "\"0x01C40103\",\"Own map\",\"\",\"\",\"\"\n");
    QVERIFY2(f.open(), qPrintable(f.project->errorString()));
    QCOMPARE(f.project->spec().tagMap, setting);

    // kzmgr started elsewhere: nothing is read from the working folder.
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QString warning; // a map that cannot be read is shown, not waited on
    const auto box = TestModal::press(QMessageBox::Ok, &warning, nullptr, 1000);
    FWSClientRegistryDialog dialog;
    FWSStateWidget::mergeProjectTagMaps(&dialog, f.project->pool());
    QDir::setCurrent(before);

    const auto name = [&](unsigned key) {
        const TagMapItem *item = dialog.tagMap()->lookup(key);
        return item ? item->name : QString();
    };
    QCOMPARE(name(0x01C40101), shared);
    QCOMPARE(name(0x01C40103), own);
    QVERIFY2(dialog.tagMap()->errors.isEmpty(), qPrintable(warning));
}

QTEST_MAIN(TestKzProjectTagMaps)
#include "tst_kz_project_tag_maps.moc"
