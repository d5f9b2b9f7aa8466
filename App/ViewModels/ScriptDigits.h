#pragma once

#include <QString>

namespace Kestrova {

// How the readers of typed numbers (dates, prices) see the digits of a text: a decimal digit of any script
// counts as the ASCII digit of its value ("١٢", "۱۲", "১২", "१२" and "12" are one number, and so are the digits
// outside the Basic Multilingual Plane, such as the Adlam "𞥑𞥒"), and the invisible format marks (Unicode
// category Cf: the direction marks U+200E, U+200F and U+061C that right-to-left texts put around numbers) are
// passed over.
//
// Thread-safe (no state).
class ScriptDigits
{
public:
    // The text with every decimal digit written as its ASCII digit and every format mark left out; all other
    // characters stay as they are.
    static QString plain(const QString &text);
};

} // namespace Kestrova
