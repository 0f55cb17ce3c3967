#pragma once

#include "camt053common.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QList>
#include <QString>

#include <array>

namespace tarnwick {

/// The deal price of a transaction in securities: whether it is yielded or what kind of value it
/// is, and its rate or amount. In the 2009 edition the price is an amount and nothing else.
struct Camt053Price {
    QString yielded;
    QString valueType;
    QString rate;
    Camt053Amount amount;

    friend bool operator==(const Camt053Price &, const Camt053Price &) = default;
};

/// Reads the "Tp" of a deal price: "Yldd" or "ValTp".
class Camt053PriceTypeDeserializer final : public XMLBasePartDeserializer<Camt053Price> {
public:
    Camt053PriceTypeDeserializer();

    QStringView elementKey() const override { return u"Tp"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Price makeElement() const override
    {
        return {m_yielded.element(), m_valueType.element(), {}, {}};
    }

private:
    XMLStringDeserializer m_yielded;
    XMLStringDeserializer m_valueType;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_yielded, &m_valueType};
};

/// Reads the "Val" of a deal price: "Rate" or "Amt".
class Camt053PriceValueDeserializer final : public XMLBasePartDeserializer<Camt053Price> {
public:
    Camt053PriceValueDeserializer();

    QStringView elementKey() const override { return u"Val"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Price makeElement() const override
    {
        return {{}, {}, m_rate.element(), m_amount.makeElement()};
    }

private:
    XMLStringDeserializer m_rate;
    Camt053AmountDeserializer m_amount;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_rate, &m_amount};
};

class Camt053DealPriceDeserializer final : public Camt053OwnAmountPartDeserializer<Camt053Price> {
public:
    Camt053DealPriceDeserializer();

    QStringView elementKey() const override { return u"DealPric"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Price makeElement() const override;

private:
    Camt053PriceTypeDeserializer m_type;
    Camt053PriceValueDeserializer m_value;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_type, &m_value};
};

/// A price of the bank's own kind.
struct Camt053ProprietaryPrice {
    QString type;
    Camt053Amount price;

    friend bool operator==(const Camt053ProprietaryPrice &,
                           const Camt053ProprietaryPrice &) = default;
};

class Camt053ProprietaryPriceDeserializer final
    : public XMLBasePartDeserializer<Camt053ProprietaryPrice> {
public:
    Camt053ProprietaryPriceDeserializer();

    QStringView elementKey() const override { return u"Prtry"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ProprietaryPrice makeElement() const override
    {
        return {m_type.element(), m_price.makeElement()};
    }

private:
    XMLStringDeserializer m_type;
    Camt053AmountDeserializer m_price;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_type, &m_price};
};

/// The price of a transaction ("RltdPric"): a deal price or prices of the bank's own kinds.
struct Camt053RelatedPrice {
    Camt053Price dealPrice;
    QList<Camt053ProprietaryPrice> proprietary;

    friend bool operator==(const Camt053RelatedPrice &, const Camt053RelatedPrice &) = default;
};

class Camt053RelatedPriceDeserializer final : public XMLBasePartDeserializer<Camt053RelatedPrice> {
public:
    Camt053RelatedPriceDeserializer() = default;

    QStringView elementKey() const override { return u"RltdPric"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053RelatedPrice makeElement() const override
    {
        return {m_dealPrice.makeElement(), m_proprietary.makeElement()};
    }

private:
    Camt053DealPriceDeserializer m_dealPrice;
    XMLArrayDeserializer<Camt053ProprietaryPriceDeserializer> m_proprietary;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_dealPrice, &m_proprietary};
};

} // namespace tarnwick
