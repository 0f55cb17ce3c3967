#pragma once

#include "smartfolderconditionvalue.h"

#include <platform/store/predicate.h>

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}
class SmartFolderConditionObject;

/// The calendar a date condition is measured in: the first weekday of the locale, the time
/// zone's days.
struct SmartFolderCalendar {
    QLocale locale;
    QTimeZone timeZone;

    /// The user's locale and time zone.
    static SmartFolderCalendar current();
};

/// The value of an execution-date condition of a smart folder.
class SmartFolderDateValue final : public SmartFolderConditionValue {
public:
    enum class Kind : qint32 {
        inPrevious = 0,
        inCurrent = 1,
        inNext = 2,
        isDate = 3,
        afterDate = 4,
        beforeDate = 5,
        dateRange = 6,
    };
    enum class DateItem { week, month, quarter, year };
    /// The calendar units of intervals; `day` only for `isDate`.
    enum class Unit { day, week, month, quarter, year };

    /// `inPrevious`, both dates now, `week`.
    SmartFolderDateValue();
    /// Read from a stored condition; without one, the default value.
    explicit SmartFolderDateValue(const SmartFolderConditionObject *object);

    Kind type = Kind::inPrevious;
    QDateTime date1;
    QDateTime date2;
    DateItem dateItem = DateItem::week;

    static std::optional<Kind> kindFromRaw(qint64 raw);
    static QString titleKey(Kind kind);
    static QString dateItemText(DateItem item);
    static std::optional<DateItem> dateItemFromText(const QString &text);

    /// Internet date and time to the second in UTC ("2024-03-31T08:15:00Z").
    static QString isoText(const QDateTime &date);
    /// Only the form `isoText` writes; anything else (fractions of a second too) is none.
    static std::optional<QDateTime> dateFromIsoText(const QString &text);

    /// Inserts a condition object holding the value.
    SmartFolderConditionObject *makeObject(platform::ObjectContext &context) const override;
    /// The predicate on "executionDate", built now in the user's calendar.
    platform::Predicate predicate() const;
    platform::Predicate predicate(const QDateTime &now, const SmartFolderCalendar &calendar) const;

    /// The interval [start, end) of the unit that holds \a reference shifted by \a offset units.
    static std::pair<QDateTime, QDateTime> interval(Unit unit, const QDateTime &reference,
                                                    int offset,
                                                    const SmartFolderCalendar &calendar);
    static platform::Predicate intervalPredicate(Unit unit, const QDateTime &reference, int offset,
                                                 const SmartFolderCalendar &calendar,
                                                 const QString &keyPath);
};

} // namespace tarnwick
