#pragma once

#include <resources/localizedformat.h>

#include <QList>
#include <QString>

namespace tarnwick {

/// A message by its key of the strings table and its arguments, turned into text where it is
/// shown.
struct LocalizedMessage {
    QString key;
    QList<FormatArgument> arguments;

    friend bool operator==(const LocalizedMessage &, const LocalizedMessage &) = default;

    /// The text in the current language.
    QString text() const;
};

} // namespace tarnwick
