#include "storedcodes.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

template<typename Enumeration>
std::optional<Enumeration> inRange(qint64 raw, qint64 first, qint64 last)
{
    if (raw < first || raw > last)
        return std::nullopt;
    return static_cast<Enumeration>(raw);
}

struct ColumnText {
    TableLayoutColumnID id;
    QStringView text;
};

constexpr ColumnText columnTexts[] = {
    {TableLayoutColumnID::date, u"date"},
    {TableLayoutColumnID::currency, u"currency"},
    {TableLayoutColumnID::amount, u"amount"},
    {TableLayoutColumnID::debitAccount, u"debit_acc"},
    {TableLayoutColumnID::debitNumber, u"debit_num"},
    {TableLayoutColumnID::addressName, u"address_name"},
    {TableLayoutColumnID::accountID, u"account_id"},
    {TableLayoutColumnID::message, u"message"},
    {TableLayoutColumnID::accountingText, u"accounting_text"},
    {TableLayoutColumnID::invoiceID, u"invoice_id"},
    {TableLayoutColumnID::invoiceDate, u"invoice_date"},
    {TableLayoutColumnID::tags, u"tags"},
};

} // namespace

template<>
std::optional<PaymentKind> fromRawValue<PaymentKind>(qint64 raw)
{
    if (raw == 1 || raw == 21 || raw == 22 || (raw >= 3 && raw <= 8))
        return static_cast<PaymentKind>(raw);
    return std::nullopt;
}

template<>
std::optional<ChargeBearer> fromRawValue<ChargeBearer>(qint64 raw)
{
    return inRange<ChargeBearer>(raw, 1, 4);
}

template<>
std::optional<ServiceLevel> fromRawValue<ServiceLevel>(qint64 raw)
{
    return inRange<ServiceLevel>(raw, 1, 4);
}

template<>
std::optional<PaymentViewType> fromRawValue<PaymentViewType>(qint64 raw)
{
    return inRange<PaymentViewType>(raw, 0, 5);
}

template<>
std::optional<LegacyPaymentType> fromRawValue<LegacyPaymentType>(qint64 raw)
{
    return inRange<LegacyPaymentType>(raw, 1, 14);
}

template<>
std::optional<GroupDebitAdvice> fromRawValue<GroupDebitAdvice>(qint64 raw)
{
    return inRange<GroupDebitAdvice>(raw, 1, 4);
}

template<>
std::optional<SidebarGroup> fromRawValue<SidebarGroup>(qint64 raw)
{
    return inRange<SidebarGroup>(raw, 0, 2);
}

template<>
std::optional<SmartFolderMatching> fromRawValue<SmartFolderMatching>(qint64 raw)
{
    return inRange<SmartFolderMatching>(raw, 0, 1);
}

template<>
std::optional<ExternalData> fromRawValue<ExternalData>(qint64 raw)
{
    return inRange<ExternalData>(raw, 0, 7);
}

std::optional<ChargeBearer> chargeBearerFromIndex(qint64 index)
{
    // Former-edition files carry the index; a negative one is damage, not a case.
    if (index < 0 || index >= qint64(allChargeBearers.size()))
        return std::nullopt;
    return allChargeBearers[std::size_t(index)];
}

std::optional<SidebarGroup> sidebarGroupFromRawGroup(qint64 raw)
{
    return fromRawValue<SidebarGroup>(raw - 1);
}

qint32 datesRawType(ExternalData data)
{
    switch (data) {
    case ExternalData::bankMasterData:
        return 1;
    case ExternalData::payments:
        return 2;
    case ExternalData::postalCodes:
        return 3;
    case ExternalData::ibanFormats:
        return 4;
    case ExternalData::sepaBanks:
        return 5;
    case ExternalData::sepaCountries:
        return 6;
    case ExternalData::holidays:
        return 7;
    case ExternalData::configuration:
        return 8;
    }
    return 0;
}

std::optional<ExternalData> externalDataFromDatesRawType(qint64 rawType)
{
    for (qint32 raw = 0; raw <= 7; ++raw) {
        const auto data = static_cast<ExternalData>(raw);
        if (datesRawType(data) == rawType)
            return data;
    }
    return std::nullopt;
}

QString columnIDText(TableLayoutColumnID id)
{
    for (const ColumnText &entry : columnTexts) {
        if (entry.id == id)
            return entry.text.toString();
    }
    return {};
}

std::optional<TableLayoutColumnID> columnIDFromText(const QString &text)
{
    for (const ColumnText &entry : columnTexts) {
        if (entry.text == text)
            return entry.id;
    }
    return std::nullopt;
}

} // namespace tarnwick
