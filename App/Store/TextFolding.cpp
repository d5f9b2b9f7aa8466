/*
 * Folds a text for search: pure-ASCII text is only lower-cased; any other text gets compatibility
 * decomposition (NFKD), loses every nonspacing, spacing and enclosing combining mark, and is then
 * case-folded.
 */
#include "TextFolding.h"

namespace Kestrova {

QString foldedForSearch(QStringView text)
{
    bool plainAscii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            plainAscii = false;
            break;
        }
    // On ASCII, lower-casing gives the same result as case folding and nothing decomposes.
    if (plainAscii)
        return text.toString().toLower();

    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        stripped.append(c);
    }
    return stripped.toCaseFolded();
}

} // namespace Kestrova
