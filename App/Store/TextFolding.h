#pragma once

#include <QString>

namespace Kestrova {

// The case- and diacritic-insensitive form of a text used by folded CONTAINS: canonical decomposition,
// combining marks removed, then Unicode case folding. "Crème Brûlée" -> "creme brulee". Pure; any thread.
QString foldedForSearch(QStringView text);

} // namespace Kestrova
