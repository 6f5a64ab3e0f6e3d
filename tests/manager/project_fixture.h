#ifndef TEST_MANAGER_PROJECT_FIXTURE_H
#define TEST_MANAGER_PROJECT_FIXTURE_H

// A project file in a folder of its own, opened as kzmgr opens it: a
// project document with its device pool in a firmware server that is not
// started (nothing goes out on the network), and the lines of its build log.

#include "fws_server.h"
#include "fws_state.h"
#include "fws_state_model.h"
#include "kz_project.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace WorkspaceTest {

// A project file of the current format.
inline QByteArray projectXml(const QString &name, const QString &version = QStringLiteral("1.0"),
                             const QString &body = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009/42\">\n"
                          "<Project Name=\"%1\" Version=\"%2\">\n%3</Project>\n</VantrelProject>\n")
        .arg(name, version, body)
        .toUtf8();
}

class ProjectFixture
{
public:
    explicit ProjectFixture(const QByteArray &content = projectXml(QStringLiteral("Demo")))
        : dir(TestFiles::tempBase("project"))
    {
        folder = QDir(dir.path()).canonicalPath();
        file = folder + QStringLiteral("/demo.kzp");
        TestFiles::writeAll(file, content);
        server = new FWSServer;
        project = new KzProject;
        QObject::connect(project, &KzProject::message, [this](const QString &line) { log << line; });
        QObject::connect(project, &KzProject::projectChanged, [this] { ++changes; });
        QObject::connect(server, QOverload<Mac, QString, bool>::of(&FWSServer::message),
                         [this](Mac, const QString &line, bool) { serverLog << line; });
    }

    ~ProjectFixture()
    {
        delete project;
        delete server;
    }

    // Loads the file and attaches the project's pool, as kzmgr opens a project.
    bool open()
    {
        if (!project->loadFile(file))
            return false;
        project->setPool(server->model()->loadPool(project));
        return project->pool() != nullptr;
    }

    // An enabled device in the project's pool.
    FWSClientItem *addDevice(quint64 mac, bool enabled = true)
    {
        auto *device = new FWSClientItem;
        device->info.mac = Mac(mac);
        device->enabled = enabled;
        server->model()->addClient(project->pool(), device);
        return device;
    }

    QTemporaryDir dir;
    QString folder;
    QString file;
    FWSServer *server;
    // A project tab that takes the project over deletes it.
    QPointer<KzProject> project;
    QStringList log;
    QStringList serverLog;
    int changes = 0;
};

} // namespace WorkspaceTest

#endif
