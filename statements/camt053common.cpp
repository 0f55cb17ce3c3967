#include "camt053common.h"

#include <QHashFunctions>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace tarnwick {

std::optional<CreditDebitType> creditDebitTypeFromRawValue(QStringView rawValue)
{
    if (rawValue == u"CRDT")
        return CreditDebitType::credit;
    if (rawValue == u"DBIT")
        return CreditDebitType::debit;
    return std::nullopt;
}

QString rawValue(CreditDebitType type)
{
    switch (type) {
    case CreditDebitType::credit:
        return u"CRDT"_s;
    case CreditDebitType::debit:
        return u"DBIT"_s;
    }
    return {};
}

size_t qHash(CreditDebitType type, size_t seed)
{
    return qHash(rawValue(type), seed);
}

Camt053Amount Camt053AmountDeserializer::makeElement() const
{
    return {m_numberString.value_or(QString()), m_currency.value_or(QString())};
}

bool Camt053AmountDeserializer::didStartElement(QStringView name, const XMLAttributes &attributes)
{
    if (!detail::sameXMLName(name, elementKey()))
        return false;
    detail::XMLDepth::increment(m_depthCounter);
    if (m_depthCounter == 1) {
        m_currency = attributes.value(u"Ccy");
        if (m_currency)
            chargeText(m_currency->size());
    }
    return true;
}

bool Camt053AmountDeserializer::didEndElement(QStringView name, QStringView text)
{
    if (!detail::sameXMLName(name, elementKey()))
        return false;
    if (m_depthCounter == 1) {
        m_depthCounter = finishedMark;
        m_numberString = text.toString();
        chargeText(text.size());
        return true;
    }
    detail::XMLDepth::decrement(m_depthCounter);
    return false;
}

Camt053CreditDebitType::Camt053CreditDebitType()
    : m_string(u"CdtDbtInd"_s)
{}

std::optional<CreditDebitType> Camt053CreditDebitType::makeElement() const
{
    return creditDebitTypeFromRawValue(m_string.element());
}

bool Camt053CreditDebitType::didStartElement(QStringView name, const XMLAttributes &attributes)
{
    Q_UNUSED(attributes);
    if (!detail::sameXMLName(name, m_string.elementKey()))
        return false;
    std::int64_t depth = m_string.depthCounter();
    detail::XMLDepth::increment(depth);
    m_string.setDepthCounter(depth);
    return true;
}

bool Camt053CreditDebitType::didEndElement(QStringView name, QStringView text)
{
    const bool finished = m_string.didEndLeafElement(name, text);
    if (finished) {
        m_string.setElement(text.toString());
        chargeText(text.size());
    }
    return finished;
}

Camt053DateDeserializer::Camt053DateDeserializer(QString key)
    : m_key(std::move(key))
    , m_date(u"Dt"_s)
    , m_dateTime(u"DtTm"_s)
{}

std::optional<QDateTime> Camt053DateDeserializer::dateFromISODate(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Qt reads the day from the first ten characters, so a time-zone suffix that ISODate allows
    // ("2011-11-30+01:00") reads as that day too.
    const QDate date = QDate::fromString(text.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0), QTimeZone::utc());
}

std::optional<QDateTime> Camt053DateDeserializer::dateFromISODateTime(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime dateTime = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!dateTime.isValid())
        return std::nullopt;
    return dateTime;
}

std::optional<QDateTime> Camt053DateDeserializer::makeElement() const
{
    if (auto dateTime = dateFromISODateTime(m_dateTime.element()))
        return dateTime;
    return dateFromISODate(m_date.element());
}

Camt053CodeOrProprietaryDeserializer::Camt053CodeOrProprietaryDeserializer()
    : m_code(u"Cd"_s)
    , m_proprietary(u"Prtry"_s)
{}

Camt053CodeOrProprietary Camt053CodeOrProprietaryDeserializer::makeElement() const
{
    return {m_code.element(), m_proprietary.element()};
}

} // namespace tarnwick
