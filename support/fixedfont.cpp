/*
 * Finds a font that really renders fixed-pitch, checking each candidate as it resolves rather than
 * as it was requested. fixedPitchFont tries the candidate families first at the requested weight,
 * then without bold.
 */
#include "fixedfont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace Tools {

bool isFixedPitch(const QFont &font)
{
    return QFontInfo(font).fixedPitch();
}

namespace {

// The families to try, in order, for a font of the given family.
QStringList candidates(const QString &family)
{
    // The requested family comes first, then the system's fixed font, the generic name and every
    // installed fixed-pitch family; removeDuplicates keeps each name's first place.
    QStringList names{family, QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                      QStringLiteral("Monospace")};
    const QFontDatabase database;
    for (const QString &name : database.families()) {
        if (database.isFixedPitch(name))
            names << name;
    }
    names.removeDuplicates();
    return names;
}

} // namespace

QFont fixedPitchFont(const QFont &font)
{
    if (isFixedPitch(font))
        return font;
    const QStringList families = candidates(font.family());
    for (const bool bold : {font.bold(), false}) {
        for (const QString &family : families) {
            QFont candidate = font;
            candidate.setFamily(family);
            candidate.setStyleHint(QFont::TypeWriter);
            candidate.setFixedPitch(true);
            candidate.setBold(bold);
            if (isFixedPitch(candidate))
                return candidate;
        }
        // A font that is not bold has nothing to drop, so one pass is enough.
        if (!font.bold())
            break;
    }
    return font;
}

} // namespace Tools
