/*
 * Maps QLocale language and country enumerators to ISO codes and back through two fixed tables
 * searched linearly, and builds readable names from locale codes such as "de_CH". The
 * pointer-returning lookups give a table code or null; the text lookups normalize case and then
 * fall back to QLocale::C or AnyCountry. findLanguage splits a locale code and uses both text
 * lookups, and the two string builders rely on its result, passing the found enumerators to
 * QLocale for the names.
 */
#include "languages.h"

// ISO codes keyed by this Qt's QLocale enumerators. Codes whose language or
// country has no enumerator of its own here (for example "mo", "sh", "tl",
// "tw", "bh", "FX", "AN", "YU", "CS") are not listed and resolve to nothing.

namespace {

// One table row: an enumerator's integer value and its code as a static C string.
struct CodeEntry
{
    int value;
    const char *code;
};

// Gaps in the numbering are enumerators that get no code. The first row gives
// languageCode(QLocale::C) its "C" and is skipped in the reverse lookup.
const CodeEntry languageTable[] = {
    {1, "C"}, {2, "ab"}, {3, "om"}, {4, "aa"}, {5, "af"}, {6, "sq"},
    {7, "am"}, {8, "ar"}, {9, "hy"}, {10, "as"}, {11, "ay"}, {12, "az"},
    {13, "ba"}, {14, "eu"}, {15, "bn"}, {16, "dz"}, {18, "bi"}, {19, "br"},
    {20, "bg"}, {21, "my"}, {22, "be"}, {23, "km"}, {24, "ca"}, {25, "zh"},
    {26, "co"}, {27, "hr"}, {28, "cs"}, {29, "da"}, {30, "nl"}, {31, "en"},
    {32, "eo"}, {33, "et"}, {34, "fo"}, {35, "fj"}, {36, "fi"}, {37, "fr"},
    {38, "fy"}, {39, "gd"}, {40, "gl"}, {41, "ka"}, {42, "de"}, {43, "el"},
    {44, "kl"}, {45, "gn"}, {46, "gu"}, {47, "ha"}, {48, "he"}, {49, "hi"},
    {50, "hu"}, {51, "is"}, {52, "id"}, {53, "ia"}, {54, "ie"}, {55, "iu"},
    {56, "ik"}, {57, "ga"}, {58, "it"}, {59, "ja"}, {60, "jv"}, {61, "kn"},
    {62, "ks"}, {63, "kk"}, {64, "rw"}, {65, "ky"}, {66, "ko"}, {67, "ku"},
    {68, "rn"}, {69, "lo"}, {70, "la"}, {71, "lv"}, {72, "ln"}, {73, "lt"},
    {74, "mk"}, {75, "mg"}, {76, "ms"}, {77, "ml"}, {78, "mt"}, {79, "mi"},
    {80, "mr"}, {82, "mn"}, {83, "na"}, {84, "ne"}, {85, "nb"}, {86, "oc"},
    {87, "or"}, {88, "ps"}, {89, "fa"}, {90, "pl"}, {91, "pt"}, {92, "pa"},
    {93, "qu"}, {94, "rm"}, {95, "ro"}, {96, "ru"}, {97, "sm"}, {98, "sg"},
    {99, "sa"}, {100, "sr"}, {102, "st"}, {103, "tn"}, {104, "sn"}, {105, "sd"},
    {106, "si"}, {107, "ss"}, {108, "sk"}, {109, "sl"}, {110, "so"}, {111, "es"},
    {112, "su"}, {113, "sw"}, {114, "sv"}, {116, "tg"}, {117, "ta"}, {118, "tt"},
    {119, "te"}, {120, "th"}, {121, "bo"}, {122, "ti"}, {123, "to"}, {124, "ts"},
    {125, "tr"}, {126, "tk"}, {128, "ug"}, {129, "uk"}, {130, "ur"}, {131, "uz"},
    {132, "vi"}, {133, "vo"}, {134, "cy"}, {135, "wo"}, {136, "xh"}, {137, "yi"},
    {138, "yo"}, {139, "za"}, {140, "zu"}, {141, "nn"}, {142, "bs"}, {143, "dv"},
    {144, "gv"}, {145, "kw"}, {146, "ak"}, {147, "kok"}, {148, "gaa"}, {149, "ig"},
    {150, "kam"}, {151, "syr"}, {152, "byn"}, {153, "gez"}, {154, "kfo"}, {155, "sid"},
    {156, "cch"}, {157, "tig"}, {158, "kaj"}, {159, "fur"}, {160, "ve"}, {161, "ee"},
    {163, "haw"}, {164, "kcg"}, {165, "ny"}, {236, "wa"},
};

// No row holds AnyCountry; countryCode handles it before the table search.
const CodeEntry countryTable[] = {
    {1, "AF"}, {2, "AL"}, {3, "DZ"}, {4, "AS"}, {5, "AD"}, {6, "AO"},
    {7, "AI"}, {8, "AQ"}, {9, "AG"}, {10, "AR"}, {11, "AM"}, {12, "AW"},
    {13, "AU"}, {14, "AT"}, {15, "AZ"}, {16, "BS"}, {17, "BH"}, {18, "BD"},
    {19, "BB"}, {20, "BY"}, {21, "BE"}, {22, "BZ"}, {23, "BJ"}, {24, "BM"},
    {25, "BT"}, {26, "BO"}, {27, "BA"}, {28, "BW"}, {29, "BV"}, {30, "BR"},
    {31, "IO"}, {32, "BN"}, {33, "BG"}, {34, "BF"}, {35, "BI"}, {36, "KH"},
    {37, "CM"}, {38, "CA"}, {39, "CV"}, {40, "KY"}, {41, "CF"}, {42, "TD"},
    {43, "CL"}, {44, "CN"}, {45, "CX"}, {46, "CC"}, {47, "CO"}, {48, "KM"},
    {49, "CD"}, {50, "CG"}, {51, "CK"}, {52, "CR"}, {53, "CI"}, {54, "HR"},
    {55, "CU"}, {56, "CY"}, {57, "CZ"}, {58, "DK"}, {59, "DJ"}, {60, "DM"},
    {61, "DO"}, {62, "TL"}, {63, "EC"}, {64, "EG"}, {65, "SV"}, {66, "GQ"},
    {67, "ER"}, {68, "EE"}, {69, "ET"}, {70, "FK"}, {71, "FO"}, {72, "FJ"},
    {73, "FI"}, {74, "FR"}, {76, "GF"}, {77, "PF"}, {78, "TF"}, {79, "GA"},
    {80, "GM"}, {81, "GE"}, {82, "DE"}, {83, "GH"}, {84, "GI"}, {85, "GR"},
    {86, "GL"}, {87, "GD"}, {88, "GP"}, {89, "GU"}, {90, "GT"}, {91, "GN"},
    {92, "GW"}, {93, "GY"}, {94, "HT"}, {95, "HM"}, {96, "HN"}, {97, "HK"},
    {98, "HU"}, {99, "IS"}, {100, "IN"}, {101, "ID"}, {102, "IR"}, {103, "IQ"},
    {104, "IE"}, {105, "IL"}, {106, "IT"}, {107, "JM"}, {108, "JP"}, {109, "JO"},
    {110, "KZ"}, {111, "KE"}, {112, "KI"}, {113, "KP"}, {114, "KR"}, {115, "KW"},
    {116, "KG"}, {117, "LA"}, {118, "LV"}, {119, "LB"}, {120, "LS"}, {121, "LR"},
    {122, "LY"}, {123, "LI"}, {124, "LT"}, {125, "LU"}, {126, "MO"}, {127, "MK"},
    {128, "MG"}, {129, "MW"}, {130, "MY"}, {131, "MV"}, {132, "ML"}, {133, "MT"},
    {134, "MH"}, {135, "MQ"}, {136, "MR"}, {137, "MU"}, {138, "YT"}, {139, "MX"},
    {140, "FM"}, {141, "MD"}, {142, "MC"}, {143, "MN"}, {144, "MS"}, {145, "MA"},
    {146, "MZ"}, {147, "MM"}, {148, "NA"}, {149, "NR"}, {150, "NP"}, {151, "NL"},
    {153, "NC"}, {154, "NZ"}, {155, "NI"}, {156, "NE"}, {157, "NG"}, {158, "NU"},
    {159, "NF"}, {160, "MP"}, {161, "NO"}, {162, "OM"}, {163, "PK"}, {164, "PW"},
    {165, "PS"}, {166, "PA"}, {167, "PG"}, {168, "PY"}, {169, "PE"}, {170, "PH"},
    {171, "PN"}, {172, "PL"}, {173, "PT"}, {174, "PR"}, {175, "QA"}, {176, "RE"},
    {177, "RO"}, {178, "RU"}, {179, "RW"}, {180, "KN"}, {181, "LC"}, {182, "VC"},
    {183, "WS"}, {184, "SM"}, {185, "ST"}, {186, "SA"}, {187, "SN"}, {188, "SC"},
    {189, "SL"}, {190, "SG"}, {191, "SK"}, {192, "SI"}, {193, "SB"}, {194, "SO"},
    {195, "ZA"}, {196, "GS"}, {197, "ES"}, {198, "LK"}, {199, "SH"}, {200, "PM"},
    {201, "SD"}, {202, "SR"}, {203, "SJ"}, {204, "SZ"}, {205, "SE"}, {206, "CH"},
    {207, "SY"}, {208, "TW"}, {209, "TJ"}, {210, "TZ"}, {211, "TH"}, {212, "TG"},
    {213, "TK"}, {214, "TO"}, {215, "TT"}, {216, "TN"}, {217, "TR"}, {218, "TM"},
    {219, "TC"}, {220, "TV"}, {221, "UG"}, {222, "UA"}, {223, "AE"}, {224, "GB"},
    {225, "US"}, {226, "UM"}, {227, "UY"}, {228, "UZ"}, {229, "VU"}, {230, "VA"},
    {231, "VE"}, {232, "VN"}, {233, "VG"}, {234, "VI"}, {235, "WF"}, {236, "EH"},
    {237, "YE"}, {239, "ZM"}, {240, "ZW"},
};

// The code of a value, or null.
template <int N>
const char *codeOf(const CodeEntry (&table)[N], int value)
{
    // The first row with the value wins; no order of the table is assumed.
    for (const CodeEntry &e : table)
        if (e.value == value)
            return e.code;
    return nullptr;
}

// The value of a code, never `skipped`; `none` when no entry has the code.
template <int N>
int valueOf(const CodeEntry (&table)[N], const QString &code, int skipped, int none)
{
    // The comparison is exact and case-sensitive, so callers normalize case first. Because
    // `skipped` and `none` are the same value at both call sites, a match on a skipped row cannot
    // be told from no match, and it is excluded instead.
    for (const CodeEntry &e : table)
        if (e.value != skipped && code == QLatin1String(e.code))
            return e.value;
    return none;
}

} // namespace

namespace Tools {

const char *languageCode(QLocale::Language language)
{
    // An enumerator without a row gives null, so callers must check before using the text.
    return codeOf(languageTable, int(language));
}

const char *countryCode(QLocale::Country country)
{
    // An empty text rather than null lets a caller tell "no country given" from a country without
    // a code.
    if (country == QLocale::AnyCountry)
        return "";
    return codeOf(countryTable, int(country));
}

QLocale::Language languageCode(const QString &code)
{
    // "DE" finds "de". "C" lowers to "c", which no row holds, so it comes back as QLocale::C only
    // as the not-found value.
    return QLocale::Language(valueOf(languageTable, code.toLower(), QLocale::C, QLocale::C));
}

QLocale::Country countryCode(const QString &code)
{
    // "ch" finds "CH"; an unknown code gives AnyCountry.
    return QLocale::Country(valueOf(countryTable, code.toUpper(), QLocale::AnyCountry, QLocale::AnyCountry));
}

bool findLanguage(const QString &code, QLocale::Language *language, QLocale::Country *country)
{
    QLocale::Language l;
    QLocale::Country c = QLocale::AnyCountry;
    // Only the first '_' splits: "de_CH_x" looks up "CH_x", which matches no country.
    const int underscore = code.indexOf(QLatin1Char('_'));
    if (underscore < 0) {
        l = languageCode(code);
    } else {
        l = languageCode(code.left(underscore));
        c = countryCode(code.mid(underscore + 1));
    }
    // Either output pointer may be null when the caller needs only one part.
    if (language)
        *language = l;
    if (country)
        *country = c;
    // One known part is enough: "xx_CH" succeeds with QLocale::C and the country of "CH".
    if (l != QLocale::C || c != QLocale::AnyCountry)
        return true;
    // With neither part known, only the exact text "C" succeeds; "c" and an empty code fail.
    return code == QLatin1String("C");
}

QString languageToString(const QString &code)
{
    QLocale::Language language;
    QLocale::Country country;
    if (!findLanguage(code, &language, &country))
        return QString();
    QString name = QLocale::languageToString(language);
    // An unknown country part leaves AnyCountry, so "de_XX" gives only the language's name.
    if (country != QLocale::AnyCountry)
        name += QLatin1Char('/') + QLocale::countryToString(country);
    return name;
}

QString languageToVerboseString(const QString &code)
{
    const QString name = languageToString(code);
    // When findLanguage fails, the code is returned bare, without parentheses.
    if (name.isEmpty())
        return code;
    return name + QLatin1String(" (") + code + QLatin1Char(')');
}

} // namespace Tools
