#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwick {

/// The postal code, a space when postal code and town are both there, then the town.
QString codeAndCity(const std::optional<QString> &postalCode, const std::optional<QString> &city);

/// The name of a country or region in a locale (the current one when empty), from its
/// two-letter code in either case; none for an unknown or malformed code.
std::optional<QString> countryDisplayName(const QString &countryCode,
                                          const QByteArray &locale = {});

/// Fills `text` on the left with the characters of `pad`, cycling from `startIndex`, until it
/// has `length` characters (user-perceived ones); with a pad of several characters they stand
/// in reverse order. An empty pad leaves the text as it is.
QString leftPadding(const QString &text, qsizetype length, const QString &pad,
                    qsizetype startIndex = 0);
/// The first `length` characters of `text`, or the text when it is no longer; a negative length
/// gives the empty text.
QString truncated(const QString &text, qsizetype length);

} // namespace tarnwick
