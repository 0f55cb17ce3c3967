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
        value.amount = ownAmount();
    return {type.yielded, type.valueType, value.rate, value.amount};
}

Camt053ProprietaryPriceDeserializer::Camt053ProprietaryPriceDeserializer()
    : m_type(u"Tp"_s)
    , m_price(u"Pric"_s)
{}

} // namespace tarnwick
