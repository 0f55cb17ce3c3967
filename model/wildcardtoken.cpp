#include "wildcardtoken.h"

#include <platform/clock.h>
#include <resources/localizedstrings.h>

#include <QDate>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

WildcardToken token(const QString &titleKey, const QString &stringValue)
{
    return {LocalizedStrings::lookup(titleKey), stringValue};
}

QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

QString fourDigits(int value)
{
    return u"%1"_s.arg(value, 4, 10, QLatin1Char('0'));
}

int quarterOf(const QDate &date)
{
    return (date.month() - 1) / 3 + 1;
}

} // namespace

WildcardToken WildcardToken::day()
{
    return token(u"wildcard_tokens.day"_s, u"${DAY}"_s);
}

WildcardToken WildcardToken::prevDay()
{
    return token(u"wildcard_tokens.prev_day"_s, u"${PREV_DAY}"_s);
}

WildcardToken WildcardToken::nextDay()
{
    return token(u"wildcard_tokens.next_day"_s, u"${NEXT_DAY}"_s);
}

WildcardToken WildcardToken::month()
{
    return token(u"wildcard_tokens.month"_s, u"${MONTH}"_s);
}

WildcardToken WildcardToken::prevMonth()
{
    return token(u"wildcard_tokens.prev_month"_s, u"${PREV_MONTH}"_s);
}

WildcardToken WildcardToken::nextMonth()
{
    return token(u"wildcard_tokens.next_month"_s, u"${NEXT_MONTH}"_s);
}

WildcardToken WildcardToken::quarter()
{
    return token(u"wildcard_tokens.quarter"_s, u"${QUARTER}"_s);
}

WildcardToken WildcardToken::prevQuarter()
{
    return token(u"wildcard_tokens.prev_quarter"_s, u"${PREV_QUARTER}"_s);
}

WildcardToken WildcardToken::nextQuarter()
{
    return token(u"wildcard_tokens.next_quarter"_s, u"${NEXT_QUARTER}"_s);
}

WildcardToken WildcardToken::year()
{
    return token(u"wildcard_tokens.year"_s, u"${YEAR}"_s);
}

WildcardToken WildcardToken::prevYear()
{
    return token(u"wildcard_tokens.prev_year"_s, u"${PREV_YEAR}"_s);
}

WildcardToken WildcardToken::nextYear()
{
    return token(u"wildcard_tokens.next_year"_s, u"${NEXT_YEAR}"_s);
}

QList<WildcardToken> WildcardToken::all()
{
    return {day(),     prevDay(),     nextDay(),     month(), prevMonth(), nextMonth(),
            quarter(), prevQuarter(), nextQuarter(), year(),  prevYear(),  nextYear()};
}

QString replaceDateWildcards(const QString &text)
{
    return replaceDateWildcards(text, platform::Clock::now());
}

QString replaceDateWildcards(const QString &text, const QDateTime &now)
{
    if (!text.contains(u"${"_s))
        return text;
    // File names show the day as the user's wall clock has it, in the Gregorian calendar with
    // ASCII digits whatever calendar or numbering the locale prefers: QDate counts Gregorian
    // days, and the numbers are formatted without the locale. Each wildcard shows only its own
    // part of its own moved date; QDate's month and year arithmetic falls back to the last day
    // of a shorter month.
    const QDate today = now.toLocalTime().date();
    const struct {
        QString wildcard;
        QString value;
    } replacements[] = {
        {u"${DAY}"_s, twoDigits(today.day())},
        {u"${PREV_DAY}"_s, twoDigits(today.addDays(-1).day())},
        {u"${NEXT_DAY}"_s, twoDigits(today.addDays(1).day())},
        {u"${MONTH}"_s, twoDigits(today.month())},
        {u"${PREV_MONTH}"_s, twoDigits(today.addMonths(-1).month())},
        {u"${NEXT_MONTH}"_s, twoDigits(today.addMonths(1).month())},
        {u"${QUARTER}"_s, twoDigits(quarterOf(today))},
        {u"${PREV_QUARTER}"_s, twoDigits(quarterOf(today.addMonths(-3)))},
        {u"${NEXT_QUARTER}"_s, twoDigits(quarterOf(today.addMonths(3)))},
        {u"${YEAR}"_s, fourDigits(today.year())},
        {u"${PREV_YEAR}"_s, fourDigits(today.addYears(-1).year())},
        {u"${NEXT_YEAR}"_s, fourDigits(today.addYears(1).year())},
    };
    QString result = text;
    for (const auto &replacement : replacements)
        result.replace(replacement.wildcard, replacement.value);
    return result;
}

} // namespace tarnwick
