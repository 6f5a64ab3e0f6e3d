/*
 * Gives a style its defaults, stores and reloads it as one QSettings group under fixed keys, and
 * turns its background and text colours into a palette. Keys are looked up by StyleColor index, so
 * ColorKeys must keep the enum's order.
 */
#include "style-settings.h"

#include "fixedfont.h"

#include <QApplication>
#include <QSettings>

namespace {

// Entry 3 is "RawRxColor1" for RawRx1 and entry 9 "RawRxColor2" for RawRx2.
const char *const ColorKeys[StyleColor::Count] = {
    "BackgroundColor", "TextColor", "ErrorColor",
    "RawRxColor1", "RawTxColor1", "HexRxColor1", "HexTxColor1", "MessageRxColor1", "MessageTxColor1",
    "RawRxColor2", "RawTxColor2", "HexRxColor2", "HexTxColor2", "MessageRxColor2", "MessageTxColor2",
};

const char TextFontKey[] = "TextFont";
const char CodeFontKey[] = "CodeFont";

// The fixed defaults of one channel's six colours.
void setChannelDefaults(QColor *c)
{
    // c points at a channel's RawRx slot; the six writes follow the enum order raw, hex, message,
    // received before sent.
    c[0] = QColor(0, 128, 0);   // raw received
    c[1] = QColor(128, 0, 0);   // raw sent
    c[2] = QColor(0, 192, 0);   // hex received
    c[3] = QColor(192, 0, 0);   // hex sent
    c[4] = QColor(0, 0, 64);    // message received
    c[5] = QColor(0, 0, 128);   // message sent
}

} // namespace

QString StyleColor::settingsKey(int index)
{
    // Indexes outside 0..14, including None (-1), give an empty string.
    if (index < 0 || index >= Count)
        return QString();
    return QLatin1String(ColorKeys[index]);
}

StyleSettings::StyleSettings()
    : codeFont(QStringLiteral("Monospace"))
{
    // A default-constructed QPalette supplies the application's base and text colours.
    const QPalette defaults;
    colors[StyleColor::Background] = defaults.color(QPalette::Active, QPalette::Base);
    colors[StyleColor::Text] = defaults.color(QPalette::Active, QPalette::Text);
    colors[StyleColor::Error] = QColor(128, 0, 0);
    // colors + RawRx1 starts at slot 3, so slots 3..8 are filled; RawRx2 fills 9..14.
    setChannelDefaults(colors + StyleColor::RawRx1);
    setChannelDefaults(colors + StyleColor::RawRx2);
    // The style hint is set before the font is passed to Tools::fixedPitchFont.
    codeFont.setStyleHint(QFont::TypeWriter);
    codeFont = Tools::fixedPitchFont(codeFont);
}

void StyleSettings::saveToSettings(const QString &group) const
{
    QSettings settings;
    settings.beginGroup(group);
    for (int i = 0; i < StyleColor::Count; ++i)
        settings.setValue(QLatin1String(ColorKeys[i]), colors[i]);
    settings.setValue(QLatin1String(TextFontKey), textFont);
    settings.setValue(QLatin1String(CodeFontKey), codeFont);
}

void StyleSettings::restoreFromSettings(const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    for (int i = 0; i < StyleColor::Count; ++i)
        colors[i] = settings.value(QLatin1String(ColorKeys[i]), colors[i]).value<QColor>();
    textFont = settings.value(QLatin1String(TextFontKey), textFont).value<QFont>();
    codeFont = settings.value(QLatin1String(CodeFontKey), codeFont).value<QFont>();
    settings.endGroup();
    // sync writes pending changes and rereads the store.
    settings.sync();
}

QPalette StyleSettings::palette() const
{
    // Starts from the application's palette and replaces only Base and Text, in every colour
    // group, so inactive and disabled views show the trace colours too.
    QPalette p;
    const QBrush base(colors[StyleColor::Background]);
    const QBrush text(colors[StyleColor::Text]);
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = QPalette::ColorGroup(g);
        p.setBrush(group, QPalette::Base, base);
        p.setBrush(group, QPalette::Text, text);
    }
    return p;
}
