#pragma once

#include <support/qstringprinter.h>

#include <mintrel/templateerror.h>

#include <QByteArray>
#include <QString>

#include <ostream>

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
