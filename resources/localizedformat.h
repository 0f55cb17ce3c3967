#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <variant>

namespace tarnwick {

/// One argument of a localized text: a text (for "%@") or a 64-bit integer (for "%d", "%ld").
using FormatArgument = std::variant<QString, qint64>;

/// Formats \a format, a text of the strings table, with \a arguments: "%@" takes a text, "%d" and
/// "%ld" an integer (written without grouping), "%%" stands for "%", and "%2$@" or "%1$ld" name
/// their argument by position. A directive whose argument is missing gives an empty text; an
/// unknown directive is kept as written.
QString formatLocalized(const QString &format, const QList<FormatArgument> &arguments,
                        const QLocale &locale);

} // namespace tarnwick
