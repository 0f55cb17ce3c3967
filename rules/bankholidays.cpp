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

/// Whether the holiday's list of institutions names \a id. Only whole ids count: bank 70 is not
/// bank 700, however the list is written.
bool listsInstitution(const QString &iids, const QString &id)
{
    if (id.isEmpty())
        return false;
    const QStringList listed = iids.split(u'|');
    for (const QString &entry : listed) {
        if (idWithoutLeadingZeros(entry.trimmed()) == id)
            return true;
    }
    return false;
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
    if (!rows || rows->isEmpty())
        return std::nullopt;

    const QString id = idWithoutLeadingZeros(iid);
    const platform::ManagedObject *deciding = nullptr;
    // A holiday of the bank itself comes before one of every bank.
    for (const platform::ManagedObject *row : *rows) {
        if (listsInstitution(text(*row, u"iids"_s), id)) {
            deciding = row;
            break;
        }
    }
    if (!deciding) {
        for (const platform::ManagedObject *row : *rows) {
            if (text(*row, u"iids"_s).isEmpty()) {
                deciding = row;
                break;
            }
        }
    }
    if (!deciding)
        return std::nullopt;
    const bool stops =
        deciding->value(isDomestic(type) ? u"isDomestic"_s : u"isInternational"_s).toBool();
    if (!stops)
        return std::nullopt;
    return text(*deciding, u"name"_s);
}

qint64 wholeDays(const QDateTime &date, const QDateTime &from)
{
    if (!date.isValid() || !from.isValid())
        return 0;
    return from.toLocalTime().date().daysTo(date.toLocalTime().date());
}

} // namespace tarnwick
