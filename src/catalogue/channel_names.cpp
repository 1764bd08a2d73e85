/*
 * Folds names so that they compare alike: an all-ASCII name is only lower-cased, and any other is
 * decomposed with NFKD, its combining marks dropped, each code point case-folded, and the few
 * letters with no decomposition replaced by the plain spelling from the table. channelNameOf cuts
 * the name out of a name field before any country.
 */
#include "catalogue/channel_names.h"

#include <algorithm>

namespace vistrelo::catalogue {
namespace {

// Letters Unicode does not decompose into a base letter and a mark, in their case-folded
// form, and how a search writes them.
struct PlainSpelling {
    char32_t letter;
    const char16_t* plain;
};
// Each letter must be in case-folded form, since appendFolded compares it with
// QChar::toCaseFolded's result.
constexpr PlainSpelling kPlainSpellings[] = {
    {U'\u00DF', u"ss"},  // ß
    {U'\u00E6', u"ae"},  // æ
    {U'\u0153', u"oe"},  // œ
    {U'\u00F8', u"o"},   // ø
    {U'\u0142', u"l"},   // ł
    {U'\u0111', u"d"},   // đ
    {U'\u00F0', u"d"},   // ð
    {U'\u00FE', u"th"},  // þ
    {U'\u0131', u"i"},   // dotless ı
    {U'\u0127', u"h"},   // ħ
    {U'\u0167', u"t"},   // ŧ
};

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(static_cast<char16_t>(c)));
    }
}

void appendFolded(QString& out, char32_t c)
{
    // Marks go before folding, so the acute that NFKD split off "é" vanishes and only "e" stays.
    if (isMark(c))
        return;
    const char32_t folded = QChar::toCaseFolded(c);
    for (const PlainSpelling& spelling : kPlainSpellings) {
        if (spelling.letter == folded) {
            out.append(QStringView(spelling.plain));
            return;
        }
    }
    appendCodePoint(out, folded);
}

}  // namespace

QString foldName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Most channel names are plain ASCII: lower-casing is all they need.
    if (isAscii(text)) {
        for (QChar c : text) {
            const char16_t u = c.unicode();
            out.append(QChar(u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u));
        }
        return out;
    }
    // NFKD turns "é" into "e" plus a combining acute, and a ligature such as "ﬁ" into "fi".
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    const qsizetype n = decomposed.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = decomposed[i];
        // A whole surrogate pair is folded as one code point; a lone surrogate goes through as its
        // own unit.
        if (c.isHighSurrogate() && i + 1 < n && decomposed[i + 1].isLowSurrogate()) {
            appendFolded(out, QChar::surrogateToUcs4(c, decomposed[i + 1]));
            ++i;
        } else {
            appendFolded(out, c.unicode());
        }
    }
    return out;
}

QStringView channelNameOf(QStringView nameField)
{
    const qsizetype split = nameField.indexOf(u';');
    // "Arte ; FR" gives "Arte"; a field without ";" is trimmed whole.
    return (split < 0 ? nameField : nameField.left(split)).trimmed();
}

}  // namespace vistrelo::catalogue
