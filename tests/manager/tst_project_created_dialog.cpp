// The Project Created dialog: its texts for the new project, and its three
// shortcuts through the desktop's handlers, refused or not.
#include "dialog_fixture.h"
#include "modal_answer.h"

#include "kz_project_created_dialog.h"

#include <QCommandLinkButton>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

using namespace DialogTest;

namespace {

QCommandLinkButton *link(QWidget *dialog, const char *name)
{
    // Finds a command link by object name; a renamed button gives null.
    return dialog->findChild<QCommandLinkButton *>(QLatin1String(name));
}

} // namespace

class TestProjectCreatedDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void texts_data();
    void texts();
    void opensFolderAndStartupFile();
    void refusal_data();
    void refusal();
    void browseDocumentation();

private:
    // Builds the spec every test uses: m_folder/Door.kzp named Door, with the given startup file
    // and SDK.
    ProjectSpec project(const QString &startup, const QString &sdk) const;

    SdkRepository m_sdks;
    QTemporaryDir m_tmp;
    QString m_folder;
};

void TestProjectCreatedDialog::initTestCase()
{
    initApplication();
    // One SDK is made with documentation and one without; browseDocumentation relies on the
    // latter.
    QVERIFY(m_sdks.add(QStringLiteral("1.0.0#doc"), true));
    QVERIFY(m_sdks.add(QStringLiteral("1.0.0#nodoc"), false));
    // The folder is never created: the tests only compare paths and URLs.
    m_folder = m_tmp.path() + QStringLiteral("/Door");
}

ProjectSpec TestProjectCreatedDialog::project(const QString &startup, const QString &sdk) const
{
    ProjectSpec spec;
    spec.clear();
    spec.projectFile = m_folder + QStringLiteral("/Door.kzp");
    spec.name = QStringLiteral("Door");
    spec.startupFile = startup;
    spec.setSdk(sdk);
    return spec;
}

void TestProjectCreatedDialog::texts_data()
{
    QTest::addColumn<QString>("startup");
    QTest::addColumn<QString>("startupText");

    QTest::newRow("startup file") << "main.lua" << "Open the startup file main.lua in your editor.";
    // With no startup file, the text keeps an empty gap between two spaces and the link is
    // disabled.
    QTest::newRow("no startup file") << "" << "Open the startup file  in your editor.";
}

void TestProjectCreatedDialog::texts()
{
    QFETCH(QString, startup);
    QFETCH(QString, startupText);

    KzProjectCreatedDialog dialog;
    // A second project: the texts start again from the form's.
    dialog.setSpec(project(QStringLiteral("other.lua"), QStringLiteral("0.1.0#old")));
    dialog.setSpec(project(startup, QStringLiteral("1.0.0#doc")));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("New project"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Project created"));
    // The folder in the text is the directory of the project file.
    QCOMPARE(link(&dialog, "m_pb_open_project_dir")->description(),
             QStringLiteral("Open the project directory in %1.").arg(m_folder));
    QCOMPARE(link(&dialog, "m_pb_open_startup_file")->description(), startupText);
    QCOMPARE(link(&dialog, "m_pb_open_startup_file")->isEnabled(), !startup.isEmpty());
    QCOMPARE(link(&dialog, "m_pb_browse_doc")->description(),
             QStringLiteral("View the documentation for SDK 1.0.0#doc in your browser."));
}

void TestProjectCreatedDialog::opensFolderAndStartupFile()
{
    KzProjectCreatedDialog dialog;
    dialog.setSpec(project(QStringLiteral("main.lua"), QStringLiteral("1.0.0#doc")));
    dialog.show();
    // Records, in order, each URL and notice the dialog hands to the desktop instead of opening
    // them.
    UrlCatcher desktop;
    QTest::mouseClick(link(&dialog, "m_pb_open_project_dir"), Qt::LeftButton);
    QTest::mouseClick(link(&dialog, "m_pb_open_startup_file"), Qt::LeftButton);
    QTest::mouseClick(link(&dialog, "m_pb_browse_doc"), Qt::LeftButton);

    // The startup file is opened below root in the project folder, and the documentation from the
    // SDK's own page.
    QCOMPARE(desktop.urls, QList<QUrl>({ QUrl::fromLocalFile(m_folder),
                                         QUrl::fromLocalFile(m_folder + QStringLiteral("/root/main.lua")),
                                         QUrl::fromLocalFile(m_sdks.docPage(QStringLiteral("1.0.0#doc"))) }));
    QCOMPARE(desktop.notices, QStringList({ "Opening...", "Opening...", "Opening documentation..." }));
    // The shortcuts leave the dialog open.
    QVERIFY(dialog.isVisible());
}

void TestProjectCreatedDialog::refusal_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("startup");
    QTest::addColumn<QString>("message");

    // In each message, @ stands for the project folder and is replaced below.
    QTest::newRow("folder") << QByteArray("m_pb_open_project_dir") << "main.lua"
                            << "Your operating system refused to open @.";
    // The extension matches Lua case-insensitively, so main.LUA gets the editor hint and main.luac
    // does not.
    QTest::newRow("Lua file in capitals") << QByteArray("m_pb_open_startup_file") << "main.LUA"
                                          << "Your operating system refused to open @/root/main.LUA. "
                                             "You need to register an editor for Lua files.";
    QTest::newRow("other file") << QByteArray("m_pb_open_startup_file") << "main.luac"
                                << "Your operating system refused to open @/root/main.luac.";
}

void TestProjectCreatedDialog::refusal()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, startup);
    QFETCH(QString, message);

    KzProjectCreatedDialog dialog;
    dialog.setSpec(project(startup, QStringLiteral("1.0.0#doc")));
    dialog.show();
    QString text, title;
    bool closeOnly = false;
    // Captured so the test can check that the message box is parented to this dialog.
    QWidget *parent = nullptr;
    // No desktop handler here: every open is refused.
    const auto box = TestModal::answer<QMessageBox>(
        [&](QMessageBox *b) {
            text = b->text();
            title = b->windowTitle();
            parent = b->parentWidget();
            closeOnly = b->standardButtons() == QMessageBox::Close;
            QTest::mouseClick(b->button(QMessageBox::Close), Qt::LeftButton);
        },
        [](QMessageBox *b) { return b->icon() == QMessageBox::Critical; });
    QTest::mouseClick(link(&dialog, button.constData()), Qt::LeftButton);

    QVERIFY(box->answered());
    QCOMPARE(text, QString(message).replace(QLatin1Char('@'), m_folder));
    QCOMPARE(title, QStringLiteral("New project"));
    QCOMPARE(parent, &dialog);
    QVERIFY(closeOnly);
    QVERIFY(dialog.isVisible());
}

void TestProjectCreatedDialog::browseDocumentation()
{
    KzProjectCreatedDialog dialog;
    // The SDK without documentation gives a message instead of a URL.
    dialog.setSpec(project(QStringLiteral("main.lua"), QStringLiteral("1.0.0#nodoc")));
    dialog.show();
    UrlCatcher desktop;
    QString text, title;
    const auto box = TestModal::answer<QMessageBox>([&](QMessageBox *b) {
        text = b->text();
        title = b->windowTitle();
        QTest::mouseClick(b->button(QMessageBox::Close), Qt::LeftButton);
    });
    QTest::mouseClick(link(&dialog, "m_pb_browse_doc"), Qt::LeftButton);

    QVERIFY(box->answered());
    QCOMPARE(text, QStringLiteral("This SDK does not contain any documentation."));
    QCOMPARE(title, QStringLiteral("New project"));
    // Nothing reaches the desktop when there is no documentation.
    QVERIFY(desktop.urls.isEmpty());
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(TestProjectCreatedDialog)
#include "tst_project_created_dialog.moc"
