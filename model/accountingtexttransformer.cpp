/*
 * Replaces the month, quarter and year variables of a text by the values that belong to a date and
 * its neighbours. A text without the opening mark of a variable returns at once; otherwise the
 * moment is reduced to its local day, whose nine texts come from a cache or are made by three date
 * formatters. Formatters and texts are shared between callers, so they are reached under one mutex
 * and handed out as a copy.
 */
#include "accountingtexttransformer.h"

#include <model/dateformatters.h>

#include <QDate>
#include <QHash>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The nine texts of one date. Lists show payments of a handful of dates over and over, so the
// texts of the dates asked for lately are kept, per locale.
struct DatesCache {
    QString month, nextMonth, prevMonth;
    QString quarter, nextQuarter, prevQuarter;
    QString year, nextYear, prevYear;
};

struct Formatters {
    std::optional<DateFormatter> monthYear;
    std::optional<DateFormatter> quarter;
    std::optional<DateFormatter> year;
};

QString formatted(const std::optional<DateFormatter> &formatter, QDate date)
{
    return formatter ? formatter->string(date) : QString();
}

std::optional<DateFormatter> patternFormatter(const QString &pattern)
{
    auto made = DateFormatter::withPattern(pattern);
    if (!made)
        return std::nullopt;
    return std::move(*made);
}

DatesCache makeCache(const Formatters &formatters, QDate date)
{
    const auto quarterText = [&formatters](QDate day) {
        return formatted(formatters.quarter, day) + u'/' + formatted(formatters.year, day);
    };
    DatesCache cache;
    cache.month = formatted(formatters.monthYear, date);
    // QDate clamps the day to the month it arrives in: one month after 2024-01-31 is 2024-02-29,
    // so the text is "02/2024" and no month is skipped. Three months back is 2023-10-31, which
    // gives "Q4/2023".
    cache.prevMonth = formatted(formatters.monthYear, date.addMonths(-1));
    cache.nextMonth = formatted(formatters.monthYear, date.addMonths(1));
    cache.quarter = quarterText(date);
    cache.prevQuarter = quarterText(date.addMonths(-3));
    cache.nextQuarter = quarterText(date.addMonths(3));
    cache.year = formatted(formatters.year, date);
    cache.nextYear = formatted(formatters.year, date.addYears(1));
    cache.prevYear = formatted(formatters.year, date.addYears(-1));
    return cache;
}

DatesCache datesCache(const QDateTime &moment)
{
    static std::mutex s_mutex;
    static QHash<QByteArray, std::shared_ptr<Formatters>> s_formatters;
    static QHash<QByteArray, QHash<QDate, DatesCache>> s_caches;
    // A change of locale or time zone leads to another key and so to its own formatters and texts;
    // nothing has to be cleared.
    const QByteArray locale = currentLocaleId() + '|' + currentTimeZoneId();
    const QDate date = moment.toLocalTime().date();
    // Held until the result is copied, since another thread may insert into the hashes or clear
    // them.
    const std::lock_guard lock(s_mutex);
    QHash<QDate, DatesCache> &caches = s_caches[locale];
    if (const auto found = caches.constFind(date); found != caches.cend())
        return *found;
    std::shared_ptr<Formatters> &formatters = s_formatters[locale];
    // Made once per key. A pattern that fails stays without a formatter, prints as nothing and is
    // not tried again.
    if (!formatters) {
        formatters = std::make_shared<Formatters>();
        formatters->monthYear = patternFormatter(u"MM/yyyy"_s);
        formatters->quarter = patternFormatter(u"QQQ"_s);
        formatters->year = patternFormatter(u"yyyy"_s);
    }
    // A bound on memory for programs that run through many dates.
    if (caches.size() > 4096)
        caches.clear();
    return *caches.insert(date, makeCache(*formatters, date));
}

} // namespace

QString AccountingTextTransformer::expandWildcards(const QString &text, const QDateTime &date)
{
    if (!text.contains(u"${"))
        return text;

    const DatesCache cache = datesCache(date);

    // The variables are matched with their braces, so "${MONTH}" does not hit the end of
    // "${PREV_MONTH}". The pointers refer to the local copy above.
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
    for (const auto &[variable, value] : replacements)
        result.replace(variable.toString(), *value);
    return result;
}

} // namespace tarnwick
