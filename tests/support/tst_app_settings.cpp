// The program's identity, which names its settings store, and the start
// folders that file dialogs remember there.
#include "docpath.h"
#include "identity.h"
#include "lastpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void identity_data();
    void identity();
    void lastPath_data();
    void lastPath();
    void lastPathInDefaultStore();
    void rememberPath();

private:
    QTemporaryDir tmp;
};

// Runs before each test function, so each one starts under the same identity with an emptied
// default store.
void TestAppSettings::init()
{
    QVERIFY(tmp.isValid());
    Tools::setApplicationIdentity(QStringLiteral("tst_app_settings"));
    QSettings().clear();
}

void TestAppSettings::identity_data()
{
    QTest::addColumn<QStringList>("given");   // application and version, or all four
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("version");

    // An empty version keeps the "0.9" set just before the call; the two-argument form puts the
    // store under Morvane with domain morvane.example.
    QTest::newRow("program of the organisation")
        << QStringList{ "kzmsgui", "" } << "Morvane/kzmsgui.conf" << "morvane.example" << "0.9";
    QTest::newRow("with a version") << QStringList{ "VantrelManager", "1.2.3" } << "Morvane/VantrelManager.conf"
                                    << "morvane.example" << "1.2.3";
    QTest::newRow("another organisation") << QStringList{ "Other", "other.example", "tool", "" }
                                          << "Other/tool.conf" << "other.example" << "0.9";
}

void TestAppSettings::identity()
{
    QFETCH(QStringList, given);
    QFETCH(QString, store);
    QFETCH(QString, domain);
    QFETCH(QString, version);

    QCoreApplication::setApplicationVersion(QStringLiteral("0.9"));
    if (given.size() == 2)
        Tools::setApplicationIdentity(given.at(0), given.at(1));
    else
        Tools::setApplicationIdentity(given.at(0), given.at(1), given.at(2), given.at(3));
    // Only the tail of the store path is compared, since the folder above it depends on platform
    // and environment.
    QVERIFY2(QSettings().fileName().endsWith(QLatin1Char('/') + store), qPrintable(QSettings().fileName()));
    QCOMPARE(QCoreApplication::organizationDomain(), domain);
    QCOMPARE(QCoreApplication::applicationVersion(), version);
}

void TestAppSettings::lastPath_data()
{
    // A stored path is kept when it or the folder holding it exists: "there/gone.kzp" is kept
    // because there exists, while both "gone" rows fall back.
    QTest::addColumn<QString>("stored");    // below the temporary folder; "-" stores nothing
    QTest::addColumn<bool>("kept");

    QTest::newRow("nothing stored") << "-" << false;
    QTest::newRow("file in its folder") << "there/a.kzp" << true;
    QTest::newRow("file gone, folder there") << "there/gone.kzp" << true;
    QTest::newRow("a folder") << "there" << true;
    QTest::newRow("folder gone") << "gone/a.kzp" << false;
    QTest::newRow("folder gone, deeper") << "gone/deeper/a.kzp" << false;
}

void TestAppSettings::lastPath()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);

    // Every row runs against the same layout: folder there holding the empty file a.kzp.
    QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("there")));
    QFile file(tmp.filePath(QStringLiteral("there/a.kzp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const QString key = QStringLiteral("Dialog/LastPath");
    const QString path = tmp.filePath(stored);
    QSettings settings;
    if (stored != QLatin1String("-"))
        settings.setValue(key, path);
    const QString fallback = QStringLiteral("/fallback");
    // lastPath returns the stored value unchanged when it is kept, else the fallback given.
    QCOMPARE(Tools::lastPath(settings, key, fallback), kept ? path : fallback);
    // The value stays as the user left it, whatever the dialog starts in.
    if (stored != QLatin1String("-"))
        QCOMPARE(settings.value(key).toString(), path);
}

void TestAppSettings::lastPathInDefaultStore()
{
    const QString key = QStringLiteral("Dialog/LastPath");
    // With no value stored, and with a value whose folder is gone, this overload on the default
    // store falls back to documentsPath.
    QCOMPARE(Tools::lastPath(key), Tools::documentsPath());
    QSettings().setValue(key, tmp.filePath(QStringLiteral("gone/a.kzp")));
    QCOMPARE(Tools::lastPath(key), Tools::documentsPath());
    const QString kept = tmp.filePath(QStringLiteral("a.kzp"));
    QSettings().setValue(key, kept);
    // a.kzp does not exist, but its folder, the temporary folder, does, so the value is kept.
    QCOMPARE(Tools::lastPath(key), kept);
}

void TestAppSettings::rememberPath()
{
    const QString key = QStringLiteral("Dialog/LastPath");
    const QString path = tmp.filePath(QStringLiteral("a.kzp"));
    Tools::rememberPath(key, path);
    QCOMPARE(QSettings().value(key).toString(), path);

    // On disk at once: a program started now reads it.
    QSettings settings;
    // Reading the file itself rather than asking QSettings shows rememberPath wrote the value to
    // disk, not just into the object's memory.
    Tools::rememberPath(settings, key, path + QLatin1String("2"));
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QFile::encodeName(path + QLatin1String("2"))));
}

QTEST_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
