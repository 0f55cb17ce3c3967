#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace tarnwick {

class DateFormatter;

/// What the search texts of the objects of one save have in common: the current locale's date
/// formatters, looked up once instead of once per payment, and the names of the countries met
/// so far. Lives no longer than the save; a locale changed meanwhile is seen by the next one.
class SharedSearchTexts {
public:
    /// The execution date as the search finds it, in the medium and then the short form; a
    /// space without date.
    QString dateText(const std::optional<QDateTime> &date);
    /// The country's name in the current locale, upper or lower case code alike; empty for
    /// none or a code without name.
    QString countryName(const std::optional<QString> &code);

private:
    const DateFormatter *m_medium = nullptr;
    const DateFormatter *m_short = nullptr;
    QHash<QString, QString> m_countries;
};

} // namespace tarnwick
