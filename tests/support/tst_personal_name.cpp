// Host and user names as they go into the name of a personal file.
#include "personal-name.h"

#include <QtTest>

#include <cstdlib>

class TestPersonalName : public QObject
{
    Q_OBJECT

private slots:
    void userName_data();
    void userName();
    void hostName();
    void personalFileName_data();
    void personalFileName();
};

void TestPersonalName::userName_data()
{
    QTest::addColumn<QByteArray>("user"); // null: unset
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QByteArray("anna") << "anna";
    QTest::newRow("punctuation removed") << QByteArray("a.n-n_a") << "anna";
    // When USER is unset, or nothing is left after filtering, the fallback is "user".
    QTest::newRow("unset") << QByteArray() << "user";
    QTest::newRow("nothing left") << QByteArray("../") << "user";
    // Non-ASCII bytes are dropped one by one, so "j", two dropped bytes and "rg" give "jrg".
    QTest::newRow("non-ASCII bytes") << QByteArray("j\xc3\xb6rg") << "jrg";
}

void TestPersonalName::userName()
{
    QFETCH(QByteArray, user);
    QFETCH(QString, name);
    const QByteArray saved = qgetenv("USER");
    if (user.isNull())
        qunsetenv("USER");
    else
        qputenv("USER", user);
    const QString result = Tools::fileUserName();
    // USER is restored before the comparison, because a failing QCOMPARE returns at once.
    qputenv("USER", saved);
    QCOMPARE(result, name);
}

void TestPersonalName::hostName()
{
    QCOMPARE(Tools::plainNameChars(QStringLiteral("dev-box.local")), QStringLiteral("devboxlocal"));
    const QString host = Tools::fileHostName();
    QVERIFY(!host.isEmpty());
    // The host name that fileHostName returns already holds only plain characters, so filtering it
    // again changes nothing.
    QCOMPARE(Tools::plainNameChars(host), host);
}

void TestPersonalName::personalFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("personal");
    QTest::newRow("one suffix") << "/p/demo.kzn" << "/p/demo-ann-box.kzn";
    // The suffix runs from the first dot of the file name itself, not of the folder, so "-ann-box"
    // goes in before ".tar.kzn".
    QTest::newRow("complete suffix") << "/p.d/demo.tar.kzn" << "/p.d/demo-ann-box.tar.kzn";
    QTest::newRow("no suffix") << "/p.d/demo" << "/p.d/demo-ann-box";
    QTest::newRow("relative") << "demo.kzn" << "demo-ann-box.kzn";
}

void TestPersonalName::personalFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, personal);
    QCOMPARE(Tools::personalFileName(path, QStringLiteral("ann"), QStringLiteral("box")), personal);
}

QTEST_APPLESS_MAIN(TestPersonalName)
#include "tst_personal_name.moc"
