#include "bankholidays.h"

#include "masterdatacontext.h"

#include <model/dateformatters.h>
#include <platform/store/objectcontext.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString idWithoutLeadingZeros(const QString &id)
{
    qsizetype zeros = 0;
    while (zeros < id.size() && id.at(zeros) == u'0')
        ++zeros;
    return id.mid(zeros);
}

/// The ids a holiday's list names, split once when the row is read: a check asks the same rows
/// for every payment. Only whole ids count: bank 70 is not bank 700, however the list is written.
QSet<QString> listedInstitutions(const QString &iids)
{
    QSet<QString> ids;
    for (const QStringView entry : QStringView(iids).split(u'|'))
        ids.insert(idWithoutLeadingZeros(entry.trimmed().toString()));
    return ids;
}

bool isDomestic(PaymentViewType type)
{
    switch (type) {
    case PaymentViewType::orange:
    case PaymentViewType::red:
    case PaymentViewType::national:
    // A QR bill is paid to a Swiss or Liechtenstein account through the Swiss clearing, which
    // closes on the Swiss interbank holidays as for any other national payment.
    case PaymentViewType::qr:
        return true;
    case PaymentViewType::international:
    case PaymentViewType::internationalCash:
        return false;
    }
    return false;
}

QString text(const platform::ManagedObject &row, const QString &key)
{
    const QVariant value = row.value(key);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

namespace {

// A holiday of the bank itself comes before one of every bank.
std::optional<QString> decide(const QList<BankHolidayCalendar::Row> &rows, const QString &iid,
                              PaymentViewType type)
{
    if (rows.isEmpty())
        return std::nullopt;
    const QString id = idWithoutLeadingZeros(iid);
    const BankHolidayCalendar::Row *deciding = nullptr;
    for (const BankHolidayCalendar::Row &row : rows) {
        if (!id.isEmpty() && row.institutions.contains(id)) {
            deciding = &row;
            break;
        }
    }
    if (!deciding) {
        for (const BankHolidayCalendar::Row &row : rows) {
            if (row.isForEveryBank) {
                deciding = &row;
                break;
            }
        }
    }
    if (!deciding)
        return std::nullopt;
    const bool stops = isDomestic(type) ? deciding->isDomestic : deciding->isInternational;
    if (!stops)
        return std::nullopt;
    return deciding->name;
}

BankHolidayCalendar::Row rowOf(const platform::ManagedObject &object)
{
    const QString iids = text(object, u"iids"_s);
    return {iids.isEmpty() ? QSet<QString>() : listedInstitutions(iids), iids.isEmpty(),
            object.value(u"isDomestic"_s).toBool(), object.value(u"isInternational"_s).toBool(),
            text(object, u"name"_s)};
}

} // namespace

std::optional<QString> isBankHoliday(const QDateTime &date, const QString &iid,
                                     PaymentViewType type)
{
    platform::ObjectContext *context = masterDataViewContext();
    if (!context || !date.isValid())
        return std::nullopt;
    platform::FetchRequest request;
    request.entityName = u"Holiday"_s;
    request.predicate =
        platform::Predicate::format(u"dateString ==[c] %@"_s, isoDateFormatter().string(date));
    const auto rows = context->fetch(request);
    if (!rows)
        return std::nullopt;
    QList<BankHolidayCalendar::Row> read;
    for (const platform::ManagedObject *row : *rows)
        read.append(rowOf(*row));
    return decide(read, iid, type);
}

BankHolidayCalendar::BankHolidayCalendar()
{
    platform::ObjectContext *context = masterDataViewContext();
    if (!context)
        return;
    platform::FetchRequest request;
    request.entityName = u"Holiday"_s;
    const auto rows = context->fetch(request);
    if (!rows)
        return;
    for (const platform::ManagedObject *row : *rows)
        m_rows[text(*row, u"dateString"_s).toCaseFolded()].append(rowOf(*row));
}

std::optional<QString> BankHolidayCalendar::holiday(const QDateTime &date, const QString &iid,
                                                    PaymentViewType type) const
{
    if (!date.isValid())
        return std::nullopt;
    return decide(m_rows.value(isoDateFormatter().string(date).toCaseFolded()), iid, type);
}

qint64 wholeDays(const QDateTime &date, const QDateTime &from)
{
    if (!date.isValid() || !from.isValid())
        return 0;
    return from.toLocalTime().date().daysTo(date.toLocalTime().date());
}

} // namespace tarnwick
