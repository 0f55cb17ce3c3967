#pragma once

#include <model/storedcodes.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tarnwick {

/// Whether the day of \a date (in the current time zone) is a bank holiday, from the master
/// data's holidays, for the bank with the institution id \a iid (empty when there is no debit
/// account or it has none) and a payment of \a type. Orange, red and national payments are
/// stopped by domestic holidays, the others by international ones. Gives the holiday's name,
/// an empty text for one without name, or nothing on an ordinary banking day.
std::optional<QString> isBankHoliday(const QDateTime &date, const QString &iid,
                                     PaymentViewType type);

/// The master data's holidays read at once, for a run that asks about many days, each
/// answered as `isBankHoliday` answers it. Made for the run and dropped after it, so that the
/// next run sees an update of the master data.
class BankHolidayCalendar {
public:
    /// Every holiday of the master data's view context, read now; none without one.
    BankHolidayCalendar();
    std::optional<QString> holiday(const QDateTime &date, const QString &iid,
                                   PaymentViewType type) const;

    struct Row {
        /// The institution ids the holiday is listed for, without leading zeros; none when it
        /// closes every bank.
        QSet<QString> institutions;
        bool isForEveryBank = true;
        bool isDomestic = false;
        bool isInternational = false;
        QString name;
    };

private:
    /// By date, as the rows write it, case folded.
    QHash<QString, QList<Row>> m_rows;
};

/// The signed number of calendar days, in the current time zone, from the day of \a from to
/// the day of \a date: 23:59 to 00:01 of the next day is 1.
qint64 wholeDays(const QDateTime &date, const QDateTime &from);

} // namespace tarnwick
