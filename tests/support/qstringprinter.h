#pragma once

#include <QString>

#include <ostream>

// Lets failed expectations show texts as text rather than as arrays of UTF-16 units.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}
