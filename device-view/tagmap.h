#ifndef DEVICE_VIEW_TAGMAP_H
#define DEVICE_VIEW_TAGMAP_H

#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QStringList>

// One named value of a registry key.
class EnumMapItem
{
public:
    unsigned int value = 0;
    QString name;
    QString description;
    QString help;
    QString icon;
    // Hexadecimal digits written after a lower-case "0x" in the map file;
    // 0 when the value was written otherwise.
    int digits = 0;

    // "0x" and the value padded to `digits` upper-case hex digits, or the
    // value in unsigned decimal.
    QString keyText() const;
};

// Names, texts, icon and named values of one registry key.
class TagMapItem
{
public:
    unsigned int key = 0;
    QString name;
    QString description;
    QString help;
    QString icon;
    QMap<unsigned int, EnumMapItem> enums;
};

// Human names for registry keys, read from CSV key maps. Bad lines are
// skipped and reported in `errors`; the first definition of a key wins.
class TagMap
{
    Q_DECLARE_TR_FUNCTIONS(TagMap)

public:
    TagMap();

    // The built-in map, then "maps" below each library path (last first),
    // then "maps" beside the program.
    void initialize();
    // Every readable regular "*.csv" file of the folder (not below it).
    void mergeDirectory(const QString &dir);
    void mergeFile(const QString &path);
    void clear();
    void error(const QString &message);

    const TagMapItem *lookup(unsigned int key) const;
    QIcon icon(unsigned int key) const;
    QList<unsigned int> keys() const { return map.keys(); }
    int count() const { return map.size(); }

    // Name of the key's type byte; empty for types without one.
    static QString typeName(unsigned int key);

    // Applies one line of a map file to `items`; false for a bad line.
    static bool mergeLine(QMap<unsigned int, TagMapItem> &items, const QByteArray &line);

    QStringList errors;

private:
    void lineError(const QString &path, int line);

    QMap<unsigned int, TagMapItem> map;
    mutable QHash<QString, QIcon> icons;
};

#endif
