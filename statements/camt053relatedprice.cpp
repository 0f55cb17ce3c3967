#include "camt053relatedprice.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053PriceTypeDeserializer::Camt053PriceTypeDeserializer()
    : m_yielded(u"Yldd"_s)
    , m_valueType(u"ValTp"_s)
{}

Camt053PriceValueDeserializer::Camt053PriceValueDeserializer()
    : m_rate(u"Rate"_s)
{}

Camt053DealPriceDeserializer::Camt053DealPriceDeserializer() = default;

Camt053Price Camt053DealPriceDeserializer::makeElement() const
{
    const Camt053Price type = m_type.makeElement();
    Camt053Price value = m_value.makeElement();
    if (value.amount == Camt053Amount())
        value.amount = m_own;
    return {type.yielded, type.valueType, value.rate, value.amount};
}

bool Camt053DealPriceDeserializer::didStartElement(QStringView name,
                                                   const XMLAttributes &attributes)
{
    const bool own = XMLBasePartDeserializer::didStartElement(name, attributes);
    if (own && m_depthCounter == 1) {
        if (std::optional<QString> currency = attributes.value(u"Ccy")) {
            chargeText(currency->size());
            m_own.currency = std::move(*currency);
        }
    }
    return own;
}

bool Camt053DealPriceDeserializer::didEndElement(QStringView name, QStringView text)
{
    const bool finished = XMLBasePartDeserializer::didEndElement(name, text);
    if (finished && !text.isEmpty()) {
        m_own.numberString = keptText(text);
        chargeText(text.size());
    }
    return finished;
}

Camt053ProprietaryPriceDeserializer::Camt053ProprietaryPriceDeserializer()
    : m_type(u"Tp"_s)
    , m_price(u"Pric"_s)
{}

} // namespace tarnwick
