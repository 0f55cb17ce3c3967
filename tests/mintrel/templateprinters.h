#pragma once

#include <mintrel/templateerror.h>

#include <QByteArray>
#include <QString>

#include <ostream>

// Lets failed expectations show texts, pages and template errors in a readable form.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *stream)
{
    *stream << '"' << bytes.toStdString() << '"';
}

namespace mintrel {

inline void PrintTo(const TemplateError &error, std::ostream *stream)
{
    *stream << "error " << int(error.code) << ' ' << error.description().toStdString();
}

} // namespace mintrel
