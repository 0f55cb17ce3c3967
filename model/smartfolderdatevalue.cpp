#include "smartfolderdatevalue.h"

#include "organisingentities.h"

#include <platform/clock.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr qint64 secondsPerDay = 86'400;

SmartFolderDateValue::Unit unitOf(SmartFolderDateValue::DateItem item)
{
    using Unit = SmartFolderDateValue::Unit;
    switch (item) {
    case SmartFolderDateValue::DateItem::week:
        return Unit::week;
    case SmartFolderDateValue::DateItem::month:
        return Unit::month;
    case SmartFolderDateValue::DateItem::quarter:
        return Unit::quarter;
    case SmartFolderDateValue::DateItem::year:
        return Unit::year;
    }
    return Unit::week;
}

// The first and the following day of the unit holding `date`.
std::pair<QDate, QDate> unitDays(SmartFolderDateValue::Unit unit, QDate date, const QLocale &locale)
{
    using Unit = SmartFolderDateValue::Unit;
    switch (unit) {
    case Unit::day:
        return {date, date.addDays(1)};
    case Unit::week: {
        const int back = (date.dayOfWeek() - static_cast<int>(locale.firstDayOfWeek()) + 7) % 7;
        const QDate start = date.addDays(-back);
        return {start, start.addDays(7)};
    }
    case Unit::month: {
        const QDate start(date.year(), date.month(), 1);
        return {start, start.addMonths(1)};
    }
    case Unit::quarter: {
        const QDate start(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
        return {start, start.addMonths(3)};
    }
    case Unit::year: {
        const QDate start(date.year(), 1, 1);
        return {start, start.addYears(1)};
    }
    }
    return {date, date};
}

} // namespace

SmartFolderCalendar SmartFolderCalendar::current()
{
    return {QLocale(), QTimeZone::systemTimeZone()};
}

SmartFolderDateValue::SmartFolderDateValue()
    : date1(platform::Clock::now())
    , date2(date1)
{}

SmartFolderDateValue::SmartFolderDateValue(const SmartFolderConditionObject *object)
    : SmartFolderDateValue()
{
    if (!object)
        return;
    type = kindFromRaw(object->valueType()).value_or(Kind::inPrevious);
    const QString value1 = object->value1().value_or(QString());
    date1 = dateFromIsoText(value1).value_or(date1);
    date2 = dateFromIsoText(object->value2().value_or(QString())).value_or(date2);
    dateItem = dateItemFromText(value1).value_or(DateItem::week);
}

std::optional<SmartFolderDateValue::Kind> SmartFolderDateValue::kindFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 6)
        return std::nullopt;
    return static_cast<Kind>(raw);
}

QString SmartFolderDateValue::titleKey(Kind kind)
{
    switch (kind) {
    case Kind::inPrevious:
        return u"smart_folders.create.date.is_in_previous"_s;
    case Kind::inCurrent:
        return u"smart_folders.create.date.is_in_current"_s;
    case Kind::inNext:
        return u"smart_folders.create.date.is_in_next"_s;
    case Kind::isDate:
        return u"smart_folders.create.date.date"_s;
    case Kind::afterDate:
        return u"smart_folders.create.date.after_date"_s;
    case Kind::beforeDate:
        return u"smart_folders.create.date.before_date"_s;
    case Kind::dateRange:
        return u"smart_folders.create.date.date_range"_s;
    }
    return {};
}

QString SmartFolderDateValue::dateItemText(DateItem item)
{
    switch (item) {
    case DateItem::week:
        return u"week"_s;
    case DateItem::month:
        return u"month"_s;
    case DateItem::quarter:
        return u"quarter"_s;
    case DateItem::year:
        return u"year"_s;
    }
    return {};
}

std::optional<SmartFolderDateValue::DateItem>
SmartFolderDateValue::dateItemFromText(const QString &text)
{
    for (DateItem item : {DateItem::week, DateItem::month, DateItem::quarter, DateItem::year}) {
        if (dateItemText(item) == text)
            return item;
    }
    return std::nullopt;
}

QString SmartFolderDateValue::isoText(const QDateTime &date)
{
    QDateTime utc = date.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(u"yyyy-MM-ddTHH:mm:ss'Z'"_s);
}

std::optional<QDateTime> SmartFolderDateValue::dateFromIsoText(const QString &text)
{
    // Date and time are read apart and joined in UTC: read as one local time, a moment in the
    // hour the clocks skip would move.
    if (text.size() != 20 || text.at(10) != u'T' || text.at(19) != u'Z')
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), u"yyyy-MM-dd"_s);
    const QTime time = QTime::fromString(text.mid(11, 8), u"HH:mm:ss"_s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

SmartFolderConditionObject *SmartFolderDateValue::makeObject(platform::ObjectContext &context) const
{
    SmartFolderConditionObject *object = SmartFolderConditionObject::insertNew(context);
    object->setValueType(static_cast<qint32>(type));
    switch (type) {
    case Kind::inPrevious:
    case Kind::inCurrent:
    case Kind::inNext:
        object->setValue1(dateItemText(dateItem));
        break;
    default:
        object->setValue1(isoText(date1));
        break;
    }
    object->setValue2(isoText(date2));
    return object;
}

platform::Predicate SmartFolderDateValue::predicate() const
{
    return predicate(platform::Clock::now(), SmartFolderCalendar::current());
}

platform::Predicate SmartFolderDateValue::predicate(const QDateTime &now,
                                                    const SmartFolderCalendar &calendar) const
{
    using platform::Predicate;
    const QString key = u"executionDate"_s;
    switch (type) {
    case Kind::inPrevious:
        return intervalPredicate(unitOf(dateItem), now, -1, calendar, key);
    case Kind::inCurrent:
        return intervalPredicate(unitOf(dateItem), now, 0, calendar, key);
    case Kind::inNext:
        return intervalPredicate(unitOf(dateItem), now, 1, calendar, key);
    case Kind::isDate:
        return intervalPredicate(Unit::day, date1, 0, calendar, key);
    case Kind::afterDate:
        return Predicate::format(u"%K > %@"_s, key, date1);
    case Kind::beforeDate:
        return Predicate::format(u"%K < %@"_s, key, date1);
    case Kind::dateRange:
        return Predicate::format(u"%K > %@ && %K < %@"_s, key, date1, key, date2);
    }
    return Predicate::falsePredicate();
}

std::pair<QDateTime, QDateTime> SmartFolderDateValue::interval(Unit unit,
                                                               const QDateTime &reference,
                                                               int offset,
                                                               const SmartFolderCalendar &calendar)
{
    // Without a date to place, the interval stays empty at the reference.
    if (!reference.isValid())
        return {reference, reference};
    const QDateTime local = reference.toTimeZone(calendar.timeZone);
    QDateTime shifted = local;
    switch (unit) {
    case Unit::day:
        shifted = local.addDays(offset);
        break;
    case Unit::week:
        shifted = local.addDays(7LL * offset);
        break;
    case Unit::month:
        shifted = local.addMonths(offset);
        break;
    case Unit::year:
        shifted = local.addYears(offset);
        break;
    case Unit::quarter:
        break;
    }
    auto lookUp = [&](const QDateTime &moment) {
        const auto [first, next] =
            unitDays(unit, moment.toTimeZone(calendar.timeZone).date(), calendar.locale);
        return std::pair(first.startOfDay(calendar.timeZone), next.startOfDay(calendar.timeZone));
    };
    auto result = lookUp(shifted);
    if (unit == Unit::quarter && offset < 0)
        result = lookUp(result.first.addSecs(-secondsPerDay));
    else if (unit == Unit::quarter && offset > 0)
        result = lookUp(result.second.addSecs(secondsPerDay));
    return result;
}

platform::Predicate SmartFolderDateValue::intervalPredicate(Unit unit, const QDateTime &reference,
                                                            int offset,
                                                            const SmartFolderCalendar &calendar,
                                                            const QString &keyPath)
{
    const auto [start, end] = interval(unit, reference, offset, calendar);
    return platform::Predicate::format(u"%K >= %@ && %K < %@"_s, keyPath, start, keyPath, end);
}

} // namespace tarnwick
