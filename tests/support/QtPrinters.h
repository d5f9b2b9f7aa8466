#pragma once

// Readable GoogleTest output for Qt values. Include in Qt test files only.

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}
