#ifndef VZ_STYLE_SETTINGS_H
#define VZ_STYLE_SETTINGS_H

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// An index into the colours of a StyleSettings; -1 (None) is the view's own
// text colour. Channel 1 uses 3..8 and channel 2 uses 9..14, each in the
// order raw, hex and message, received before sent.
class StyleColor
{
public:
    enum Index {
        None = -1,
        Background = 0,
        Text = 1,
        Error = 2,
        RawRx1 = 3,
        RawTx1 = 4,
        HexRx1 = 5,
        HexTx1 = 6,
        MessageRx1 = 7,
        MessageTx1 = 8,
        RawRx2 = 9,
        RawTx2 = 10,
        HexRx2 = 11,
        HexTx2 = 12,
        MessageRx2 = 13,
        MessageTx2 = 14,
        Count = 15
    };

    StyleColor(int value = None) : m_value(value) {}
    operator int() const { return m_value; }

    bool isValid() const { return m_value >= 0 && m_value < Count; }

    // The settings key of a colour ("BackgroundColor", ...); empty for an
    // index outside 0..14.
    static QString settingsKey(int index);

private:
    int m_value;
};

// How the trace looks: 15 colours and the fonts of the label columns and of
// the text column. A plain value, stored as one settings group.
class StyleSettings
{
public:
    StyleSettings();

    void saveToSettings(const QString &group) const;
    void restoreFromSettings(const QString &group);

    // The application's palette with the trace's background and text colours
    // in every colour group.
    QPalette palette() const;

    QColor colors[StyleColor::Count];
    QFont textFont;
    QFont codeFont;
};

#endif
