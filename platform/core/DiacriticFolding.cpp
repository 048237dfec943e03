/*
 * Reduces text to a folded form and compares prefixes by folding both sides the same way, so "Än"
 * folds to "an" and matches "angel".
 */
#include "DiacriticFolding.h"

namespace platform {

QString foldCaseAndDiacritics(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        // A code point above U+FFFF takes two units and is kept or dropped as a pair; a lone
        // surrogate goes to the other branch and is kept.
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            if (QChar::category(code) != QChar::Mark_NonSpacing)
                kept.append(c).append(decomposed.at(i + 1));
            ++i;
        } else if (c.category() != QChar::Mark_NonSpacing) {
            kept.append(c);
        }
    }
    return kept.toCaseFolded();
}

bool beginsWithIgnoringCaseAndDiacritics(const QString &text, const QString &prefix)
{
    return foldCaseAndDiacritics(text).startsWith(foldCaseAndDiacritics(prefix));
}

} // namespace platform
