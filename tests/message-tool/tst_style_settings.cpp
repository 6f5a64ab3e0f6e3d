// Display styles: the defaults, the keys of the settings group, a round
// trip through the store, values that are not colours or fonts, and the
// palette made from a style.
#include "fixedfont.h"
#include "style-settings.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>

class TestStyleSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaults_data();
    void defaults();
    void roundTrip();
    void storedValues();
    void palette();
};

void TestStyleSettings::init()
{
    // Empties the store before every slot, so no slot reads values written by another.
    QSettings().clear();
}

void TestStyleSettings::defaults_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QColor>("colour");
    const QPalette app;
    // The background and text defaults follow the active Base and Text colours of the application
    // palette.
    const QColor base = app.color(QPalette::Active, QPalette::Base);
    const QColor text = app.color(QPalette::Active, QPalette::Text);
    QTest::newRow("background") << 0 << "BackgroundColor" << base;
    QTest::newRow("text") << 1 << "TextColor" << text;
    QTest::newRow("error") << 2 << "ErrorColor" << QColor(128, 0, 0);
    for (int channel = 1; channel <= 2; ++channel) {
        // Channel 1 takes indices 3 to 8 and channel 2 takes 9 to 14. Each key is the name plus
        // the channel, e.g. HexTxColor2 is index 9 + 3 = 12.
        const int first = channel == 1 ? 3 : 9;
        const QString n = QString::number(channel);
        const QList<QPair<QString, QColor>> six = {
            { "RawRxColor", QColor(0, 128, 0) }, { "RawTxColor", QColor(128, 0, 0) },
            { "HexRxColor", QColor(0, 192, 0) }, { "HexTxColor", QColor(192, 0, 0) },
            { "MessageRxColor", QColor(0, 0, 64) }, { "MessageTxColor", QColor(0, 0, 128) } };
        for (int i = 0; i < 6; ++i)
            QTest::newRow(qPrintable(six.at(i).first + n)) << first + i << six.at(i).first + n << six.at(i).second;
    }
}

void TestStyleSettings::defaults()
{
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QColor, colour);
    QCOMPARE(StyleColor::settingsKey(index), key);
    QCOMPARE(StyleSettings().colors[index], colour);
    QCOMPARE(StyleSettings().colors[index].alpha(), 255);
    // A fresh store leaves the defaults in place.
    StyleSettings restored;
    // restoreFromSettings only overwrites keys that exist in the store. From an empty group, the
    // value set here survives.
    restored.colors[index] = QColor(1, 2, 3);
    restored.restoreFromSettings(QStringLiteral("MainWindow/Style"));
    QCOMPARE(restored.colors[index], QColor(1, 2, 3));
}

void TestStyleSettings::roundTrip()
{
    const StyleSettings defaults;
    QCOMPARE(defaults.textFont, QFont());
    // The generic monospace family, or a fixed-pitch face where that is none.
    QVERIFY(Tools::isFixedPitch(defaults.codeFont));
    QCOMPARE(defaults.codeFont.styleHint(), QFont::TypeWriter);
    QCOMPARE(defaults.codeFont.italic(), false);
    QCOMPARE(defaults.codeFont.weight(), QFont().weight());
    QCOMPARE(defaults.codeFont.pointSizeF(), QFont().pointSizeF());
    // Keys exist only for indices 0 to 14. Outside that range the key is empty.
    QVERIFY(StyleColor::settingsKey(-1).isEmpty());
    QVERIFY(StyleColor::settingsKey(15).isEmpty());

    StyleSettings style;
    for (int i = 0; i < StyleColor::Count; ++i)
        style.colors[i] = QColor(i, 2 * i, 3 * i, 100 + i);
    style.textFont = QFont(QStringLiteral("Serif"), 13);
    style.codeFont = QFont(QStringLiteral("Courier"), 7, QFont::Bold, true);
    style.saveToSettings(QStringLiteral("MainWindow/Style"));

    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow/Style"));
    // 17 keys: fifteen colours plus the two fonts.
    QCOMPARE(settings.childKeys().size(), 17);
    QVERIFY(settings.contains(QStringLiteral("TextFont")));
    QVERIFY(settings.contains(QStringLiteral("CodeFont")));
    QCOMPARE(settings.value(QStringLiteral("HexTxColor2")).value<QColor>(), QColor(12, 24, 36, 112));
    settings.endGroup();

    StyleSettings read;
    read.restoreFromSettings(QStringLiteral("MainWindow/Style"));
    for (int i = 0; i < StyleColor::Count; ++i)
        QCOMPARE(read.colors[i], style.colors[i]);
    QCOMPARE(read.textFont, style.textFont);
    QCOMPARE(read.codeFont, style.codeFont);

    // Saving the defaults and reading them back gives the defaults.
    defaults.saveToSettings(QStringLiteral("Other"));
    StyleSettings again = style;
    again.restoreFromSettings(QStringLiteral("Other"));
    for (int i = 0; i < StyleColor::Count; ++i)
        QCOMPARE(again.colors[i], defaults.colors[i]);
    QCOMPARE(again.codeFont, defaults.codeFont);
}

// Texts the store can turn into a colour or a font are taken; others give
// an invalid colour or the default font.
void TestStyleSettings::storedValues()
{
    QSettings settings;
    // "#102030" reads as (16, 32, 48), and "no colour" as an invalid colour. The font text is
    // parsed. The integer 42 under CodeFont yields the default QFont, and RawRx1, which is not
    // stored, keeps its default (0, 128, 0).
    settings.setValue(QStringLiteral("S/ErrorColor"), QStringLiteral("#102030"));
    settings.setValue(QStringLiteral("S/TextColor"), QStringLiteral("no colour"));
    settings.setValue(QStringLiteral("S/TextFont"), QStringLiteral("Serif,15,-1,5,50,0,0,0,0,0"));
    settings.setValue(QStringLiteral("S/CodeFont"), 42);
    settings.sync();
    StyleSettings style;
    style.restoreFromSettings(QStringLiteral("S"));
    QCOMPARE(style.colors[StyleColor::Error], QColor(16, 32, 48));
    QVERIFY(!style.colors[StyleColor::Text].isValid());
    QCOMPARE(style.colors[StyleColor::RawRx1], QColor(0, 128, 0));
    QCOMPARE(style.textFont.family(), "Serif");
    QCOMPARE(style.textFont.pointSize(), 15);
    QCOMPARE(style.codeFont, QFont());
}

void TestStyleSettings::palette()
{
    StyleSettings style;
    style.colors[StyleColor::Background] = QColor(10, 20, 30);
    style.colors[StyleColor::Text] = QColor(200, 210, 220);
    // Background becomes Base and Text becomes Text in all three colour groups. Highlight stays as
    // in a default QPalette.
    const QPalette p = style.palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        QCOMPARE(p.brush(group, QPalette::Base), QBrush(QColor(10, 20, 30)));
        QCOMPARE(p.brush(group, QPalette::Text), QBrush(QColor(200, 210, 220)));
        QCOMPARE(p.brush(group, QPalette::Highlight), QPalette().brush(group, QPalette::Highlight));
    }
}

QTEST_MAIN(TestStyleSettings)
#include "tst_style_settings.moc"
