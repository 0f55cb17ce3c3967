#include "kindlists.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

std::optional<qsizetype> selectableTypeIndex(PaymentViewType type)
{
    for (qsizetype i = 0; i < qsizetype(selectablePaymentViewTypes.size()); ++i) {
        if (selectablePaymentViewTypes.at(size_t(i)) == type)
            return i;
    }
    return std::nullopt;
}

QString paymentViewTypeTitleKey(PaymentViewType type)
{
    switch (type) {
    case PaymentViewType::orange:
        return u"payment_details.metadata.types.orange"_s;
    case PaymentViewType::red:
        return u"payment_details.metadata.types.red"_s;
    case PaymentViewType::national:
        return u"payment_details.metadata.types.national"_s;
    case PaymentViewType::international:
        return u"payment_details.metadata.types.international"_s;
    case PaymentViewType::qr:
        return u"payment_details.metadata.types.qr"_s;
    case PaymentViewType::internationalCash:
        break;
    }
    return {};
}

PaymentViewType selectableTypeForStoredValue(const std::optional<qint64> &raw)
{
    if (raw) {
        if (const auto type = fromRawValue<PaymentViewType>(*raw);
            type && selectableTypeIndex(*type))
            return *type;
    }
    // A new payment's form: banks no longer take the slips at the front of the list.
    return PaymentViewType::qr;
}

QString chargeBearerISOCode(ChargeBearer bearer)
{
    switch (bearer) {
    case ChargeBearer::debt:
        return u"DEBT"_s;
    case ChargeBearer::cred:
        return u"CRED"_s;
    case ChargeBearer::shar:
        return u"SHAR"_s;
    case ChargeBearer::slev:
        return u"SLEV"_s;
    }
    return {};
}

QString serviceLevelISOCode(ServiceLevel level)
{
    switch (level) {
    case ServiceLevel::sepa:
        return u"SEPA"_s;
    case ServiceLevel::prpt:
        return u"PRPT"_s;
    case ServiceLevel::sdva:
        return u"SDVA"_s;
    case ServiceLevel::urgp:
        return u"URGP"_s;
    }
    return {};
}

QString chargeBearerZRBCode(ChargeBearer bearer)
{
    switch (bearer) {
    case ChargeBearer::debt:
        return u"CHG/OUR"_s;
    case ChargeBearer::cred:
        return u"CHG/BEN"_s;
    case ChargeBearer::shar:
        return u"CHG/SHA"_s;
    case ChargeBearer::slev:
        return QString();
    }
    return {};
}

qint32 rawChargeBearerFromCSV(const QString &field)
{
    qsizetype start = 0;
    qsizetype end = field.size();
    auto isBlank = [](QChar ch) { return ch == u' ' || ch == u'\t'; };
    while (start < end && isBlank(field.at(start)))
        ++start;
    while (end > start && isBlank(field.at(end - 1)))
        --end;
    const QString code = field.mid(start, end - start).toLower();
    for (ChargeBearer bearer : allChargeBearers) {
        if (chargeBearerISOCode(bearer).toLower() == code)
            return rawValue(bearer);
    }
    return 0;
}

qint32 rawChargeBearerFromZRB(const std::optional<QString> &instruction)
{
    if (!instruction)
        return 0;
    const QString text = instruction->toLower();
    for (ChargeBearer bearer : allChargeBearers) {
        if (text.startsWith(chargeBearerZRBCode(bearer).toLower()))
            return rawValue(bearer);
    }
    return 0;
}

} // namespace tarnwick
