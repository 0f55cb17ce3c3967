/*
 * Replaces the date variables in an accounting text with texts worked out from a given date, such
 * as its month or the quarter before it. The nine values come from a cache shared by all callers
 * under a mutex, rebuilt when the date or the locale differs, and are then substituted in a copy
 * of the text.
 */
#include "accountingtexttransformer.h"

#include <model/dateformatters.h>

#include <QDate>

#include <mutex>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The nine texts of one date, kept for the date asked for last: lists show many payments of
// the same date one after the other.
struct DatesCache {
    QDateTime date;
    QByteArray locale;
    QString month, nextMonth, prevMonth;
    QString quarter, nextQuarter, prevQuarter;
    QString year, nextYear, prevYear;
};

// A pattern without a formatter gives an empty text, which then takes the place of the variable.
QString formatted(const QString &pattern, QDate date)
{
    const auto formatter = DateFormatter::withPattern(pattern);
    return formatter ? formatter->string(date) : QString();
}

QString quarterText(QDate date)
{
    return formatted(u"QQQ"_s, date) + u'/' + formatted(u"yyyy"_s, date);
}

// The neighbours carry their own year: for 15 January 2024, addMonths(-1) gives December 2023 and
// addMonths(-3) October 2023. The day is clamped, so 31 March less one month is the last day of
// February.
DatesCache makeCache(const QDateTime &moment)
{
    const QDate date = moment.date();
    DatesCache cache;
    cache.date = moment;
    cache.locale = currentLocaleId();
    cache.month = formatted(u"MM/yyyy"_s, date);
    cache.prevMonth = formatted(u"MM/yyyy"_s, date.addMonths(-1));
    cache.nextMonth = formatted(u"MM/yyyy"_s, date.addMonths(1));
    cache.quarter = quarterText(date);
    cache.prevQuarter = quarterText(date.addMonths(-3));
    cache.nextQuarter = quarterText(date.addMonths(3));
    cache.year = formatted(u"yyyy"_s, date);
    cache.nextYear = formatted(u"yyyy"_s, date.addYears(1));
    cache.prevYear = formatted(u"yyyy"_s, date.addYears(-1));
    return cache;
}

} // namespace

QString AccountingTextTransformer::expandWildcards(const QString &text, const QDateTime &date)
{
    if (!text.contains(u"${"))
        return text;

    static std::mutex s_mutex;
    static std::optional<DatesCache> s_cache;
    DatesCache cache;
    {
        const std::lock_guard lock(s_mutex);
        if (!s_cache || s_cache->date != date || s_cache->locale != currentLocaleId())
            s_cache = makeCache(date);
        // Copied so that the replacing below runs without the lock, while another thread may
        // rebuild the cache.
        cache = *s_cache;
    }

    const std::pair<QStringView, const QString *> replacements[] = {
        {u"${MONTH}", &cache.month},
        {u"${PREV_MONTH}", &cache.prevMonth},
        {u"${NEXT_MONTH}", &cache.nextMonth},
        {u"${QUARTER}", &cache.quarter},
        {u"${PREV_QUARTER}", &cache.prevQuarter},
        {u"${NEXT_QUARTER}", &cache.nextQuarter},
        {u"${YEAR}", &cache.year},
        {u"${PREV_YEAR}", &cache.prevYear},
        {u"${NEXT_YEAR}", &cache.nextYear},
    };
    QString result = text;
    // The names match with their braces, so ${MONTH} is not found inside ${PREV_MONTH}; a variable
    // missing from the table stays as typed.
    for (const auto &[variable, value] : replacements)
        result.replace(variable.toString(), *value);
    return result;
}

} // namespace tarnwick
