#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace tarnwick {

/// A date wildcard as offered in a template: the label the user sees and the text written into
/// the template. Two tokens are the same wildcard when their texts are equal.
struct WildcardToken {
    QString title;
    QString stringValue;

    friend bool operator==(const WildcardToken &left, const WildcardToken &right)
    {
        return left.stringValue == right.stringValue;
    }

    static WildcardToken day();
    static WildcardToken prevDay();
    static WildcardToken nextDay();
    static WildcardToken month();
    static WildcardToken prevMonth();
    static WildcardToken nextMonth();
    static WildcardToken quarter();
    static WildcardToken prevQuarter();
    static WildcardToken nextQuarter();
    static WildcardToken year();
    static WildcardToken prevYear();
    static WildcardToken nextYear();
    /// The twelve, in the order they are replaced.
    static QList<WildcardToken> all();
};

/// \a text with every date wildcard replaced by its part of today's date (the clock's "now"):
/// local time, Gregorian calendar, ASCII digits. The replacement is case-sensitive; a text
/// without wildcards comes back unchanged.
QString replaceDateWildcards(const QString &text);
/// The same for a given moment, taken in local time.
QString replaceDateWildcards(const QString &text, const QDateTime &now);

} // namespace tarnwick
