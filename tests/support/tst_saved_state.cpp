// Window and header state blobs come back from the settings only as stored.
#include "saved_state.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestSavedState : public QObject
{
    Q_OBJECT

private slots:
    void damage_data();
    void damage();
};

namespace {
// Intact is the only kind whose blob must come back.
enum Damage { Intact, ByteChanged, CutShort, CheckMissing, CheckNotNumber, CheckOfOther, Empty };
}

void TestSavedState::damage_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<bool>("handedBack");
    QTest::newRow("intact") << int(Intact) << true;
    QTest::newRow("one byte changed") << int(ByteChanged) << false;
    QTest::newRow("cut short") << int(CutShort) << false;
    QTest::newRow("check missing") << int(CheckMissing) << false;
    QTest::newRow("check not a number") << int(CheckNotNumber) << false;
    QTest::newRow("check of another blob") << int(CheckOfOther) << false;
    QTest::newRow("empty blob") << int(Empty) << false;
}

// Stores a 300-byte blob with its check, damages the file in a second settings session, then reads
// it back in a third. `checkedState` must return the blob only when it is intact and an empty
// array for every damage.
void TestSavedState::damage()
{
    QFETCH(int, damage);
    QFETCH(bool, handedBack);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    const QString key = QStringLiteral("MainWindow/State");
    QByteArray state;
    // Since 7 is odd, the first 256 bytes take every possible value once.
    for (int i = 0; i < 300; ++i)
        state += char(i * 7);
    {
        QSettings settings(file, QSettings::IniFormat);
        Tools::storeCheckedState(settings, key, damage == Empty ? QByteArray() : state);
        // The other blob differs by one extra byte, so its check belongs to different data.
        if (damage == CheckOfOther)
            Tools::storeCheckedState(settings, QStringLiteral("Other"), state + 'x');
    }
    // As a hand or a disk would damage the file.
    {
        QSettings settings(file, QSettings::IniFormat);
        QByteArray stored = settings.value(key).toByteArray();
        switch (damage) {
        case ByteChanged:
            // Changes one bit and keeps the length.
            stored[100] = char(stored[100] ^ 0x10);
            settings.setValue(key, stored);
            break;
        case CutShort:
            // Keeps 200 of the 300 bytes.
            settings.setValue(key, stored.left(200));
            break;
        case CheckMissing:
            // The check sits under the key plus "Check", so this removes it and leaves the blob
            // alone.
            settings.remove(key + QStringLiteral("Check"));
            break;
        case CheckNotNumber:
            settings.setValue(key + QStringLiteral("Check"), QStringLiteral("abc"));
            break;
        case CheckOfOther:
            // A valid check, but for the other blob.
            settings.setValue(key + QStringLiteral("Check"), settings.value(QStringLiteral("OtherCheck")));
            break;
        }
    }
    QSettings settings(file, QSettings::IniFormat);
    // An empty stored blob is refused like a damaged one.
    QCOMPARE(Tools::checkedState(settings, key), handedBack ? state : QByteArray());
}

QTEST_GUILESS_MAIN(TestSavedState)
#include "tst_saved_state.moc"
