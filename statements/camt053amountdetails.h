#pragma once

#include "camt053common.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tarnwick {

struct Camt053DomainFamily {
    QString code;
    QString subcode;

    friend bool operator==(const Camt053DomainFamily &, const Camt053DomainFamily &) = default;
};

class Camt053DomainFamilyDeserializer final : public XMLBasePartDeserializer<Camt053DomainFamily> {
public:
    Camt053DomainFamilyDeserializer();

    QStringView elementKey() const override { return u"Fmly"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053DomainFamily makeElement() const override
    {
        return {m_code.element(), m_subCode.element()};
    }
    Camt053DomainFamily takeElement() override
    {
        return {m_code.takeElement(), m_subCode.takeElement()};
    }

private:
    XMLStringDeserializer m_code;
    XMLStringDeserializer m_subCode;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_code, &m_subCode};
};

struct Camt053Domain {
    QString code;
    Camt053DomainFamily family;

    friend bool operator==(const Camt053Domain &, const Camt053Domain &) = default;
};

class Camt053DomainDeserializer final : public XMLBasePartDeserializer<Camt053Domain> {
public:
    Camt053DomainDeserializer();

    QStringView elementKey() const override { return u"Domn"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Domain makeElement() const override
    {
        return {m_code.element(), m_family.makeElement()};
    }
    Camt053Domain takeElement() override { return {m_code.takeElement(), m_family.takeElement()}; }

private:
    XMLStringDeserializer m_code;
    Camt053DomainFamilyDeserializer m_family;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_code, &m_family};
};

/// A bank's own transaction code, with who issued it (a bank, or a scheme such as "SWIFT").
struct Camt053ProprietaryBankTransactionCode {
    QString code;
    QString issuer;

    friend bool operator==(const Camt053ProprietaryBankTransactionCode &,
                           const Camt053ProprietaryBankTransactionCode &) = default;
};

class Camt053ProprietaryBankTransactionCodeDeserializer final
    : public XMLBasePartDeserializer<Camt053ProprietaryBankTransactionCode> {
public:
    Camt053ProprietaryBankTransactionCodeDeserializer();

    QStringView elementKey() const override { return u"Prtry"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ProprietaryBankTransactionCode makeElement() const override
    {
        return {m_code.element(), m_issuer.element()};
    }
    Camt053ProprietaryBankTransactionCode takeElement() override
    {
        return {m_code.takeElement(), m_issuer.takeElement()};
    }

private:
    XMLStringDeserializer m_code;
    XMLStringDeserializer m_issuer;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_code, &m_issuer};
};

/// A bank transaction code: the structured one of ISO 20022, the bank's own, or both.
struct Camt053BankTransactionCode {
    Camt053Domain domain;
    Camt053ProprietaryBankTransactionCode proprietary;

    friend bool operator==(const Camt053BankTransactionCode &,
                           const Camt053BankTransactionCode &) = default;
};

/// Reads "BkTxCd", or "OrgnlBkTxCd" when made with that name.
class Camt053BankTransactionCodeDeserializer final
    : public XMLBasePartDeserializer<Camt053BankTransactionCode> {
public:
    Camt053BankTransactionCodeDeserializer();
    explicit Camt053BankTransactionCodeDeserializer(QString key);

    QStringView elementKey() const override { return m_key; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053BankTransactionCode makeElement() const override
    {
        return {m_domain.makeElement(), m_proprietary.makeElement()};
    }
    Camt053BankTransactionCode takeElement() override
    {
        return {m_domain.takeElement(), m_proprietary.takeElement()};
    }

private:
    QString m_key;
    Camt053DomainDeserializer m_domain;
    XMLLazyDeserializer<Camt053ProprietaryBankTransactionCodeDeserializer> m_proprietary;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_domain, &m_proprietary};
};

/// A tax on a charge: its identification, rate and amount.
struct Camt053Tax {
    QString id;
    QString rate;
    Camt053Amount amount;

    friend bool operator==(const Camt053Tax &, const Camt053Tax &) = default;
};

class Camt053TaxDeserializer final : public XMLBasePartDeserializer<Camt053Tax> {
public:
    Camt053TaxDeserializer();

    QStringView elementKey() const override { return u"Tax"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Tax makeElement() const override
    {
        return {m_id.element(), m_rate.element(), m_amount.makeElement()};
    }

private:
    XMLStringDeserializer m_id;
    XMLStringDeserializer m_rate;
    Camt053AmountDeserializer m_amount;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_id, &m_rate, &m_amount};
};

struct Camt053ChargesRecord {
    Camt053Amount amount;
    std::optional<CreditDebitType> creditDebitType;
    QString chargeIncludedIndicator;
    QString bearer;
    Camt053Tax tax;

    friend bool operator==(const Camt053ChargesRecord &, const Camt053ChargesRecord &) = default;
};

class Camt053ChargesRecordDeserializer final
    : public XMLBasePartDeserializer<Camt053ChargesRecord> {
public:
    Camt053ChargesRecordDeserializer();

    QStringView elementKey() const override { return u"Rcrd"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ChargesRecord makeElement() const override;

private:
    Camt053AmountDeserializer m_amount;
    Camt053CreditDebitType m_creditDebitIndicator;
    XMLStringDeserializer m_chargeIncludedIndicator;
    XMLStringDeserializer m_bearer;
    XMLLazyDeserializer<Camt053TaxDeserializer> m_tax;
    std::array<XMLPartDeserializerMethods *, 5> m_children{
        &m_amount, &m_creditDebitIndicator, &m_chargeIncludedIndicator, &m_bearer, &m_tax};
};

struct Camt053Charges {
    QString totalChargesAndTaxAmount;
    QList<Camt053ChargesRecord> records;

    friend bool operator==(const Camt053Charges &, const Camt053Charges &) = default;
};

/// Reads "Chrgs": its records, or in the 2009 edition the one charge that stands in it, which
/// its value gives as a record.
class Camt053ChargesDeserializer final : public XMLBasePartDeserializer<Camt053Charges> {
public:
    Camt053ChargesDeserializer();

    QStringView elementKey() const override { return u"Chrgs"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Charges makeElement() const override;

private:
    XMLStringDeserializer m_totalChargesAndTaxAmount;
    XMLArrayDeserializer<Camt053ChargesRecordDeserializer> m_records;
    Camt053AmountDeserializer m_amount;
    Camt053CreditDebitType m_creditDebitIndicator;
    XMLStringDeserializer m_bearer;
    XMLLazyDeserializer<Camt053TaxDeserializer> m_tax;
    std::array<XMLPartDeserializerMethods *, 6> m_children{
        &m_totalChargesAndTaxAmount, &m_records, &m_amount,
        &m_creditDebitIndicator,     &m_bearer,  &m_tax};
};

struct Camt053ExchangeRate {
    QString sourceCurrency;
    QString targetCurrency;
    QString rate;

    friend bool operator==(const Camt053ExchangeRate &, const Camt053ExchangeRate &) = default;
};

class Camt053ExchangeRateDeserializer final : public XMLBasePartDeserializer<Camt053ExchangeRate> {
public:
    Camt053ExchangeRateDeserializer();

    QStringView elementKey() const override { return u"CcyXchg"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ExchangeRate makeElement() const override
    {
        return {m_sourceCurrency.element(), m_targetCurrency.element(), m_rate.element()};
    }

private:
    XMLStringDeserializer m_sourceCurrency;
    XMLStringDeserializer m_targetCurrency;
    XMLStringDeserializer m_rate;
    std::array<XMLPartDeserializerMethods *, 3> m_children{&m_sourceCurrency, &m_targetCurrency,
                                                           &m_rate};
};

struct Camt053ExchangeAmount {
    Camt053Amount amount;
    Camt053ExchangeRate exchangeRate;

    friend bool operator==(const Camt053ExchangeAmount &, const Camt053ExchangeAmount &) = default;
};

/// Reads an instructed, transaction or counter-value amount with its exchange rate.
class Camt053ExchangeAmountDeserializer final
    : public XMLBasePartDeserializer<Camt053ExchangeAmount> {
public:
    explicit Camt053ExchangeAmountDeserializer(QString key);

    QStringView elementKey() const override { return m_key; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053ExchangeAmount makeElement() const override
    {
        return {m_amount.makeElement(), m_exchangeRate.makeElement()};
    }
    Camt053ExchangeAmount takeElement() override
    {
        return {m_amount.takeElement(), m_exchangeRate.takeElement()};
    }

private:
    QString m_key;
    Camt053AmountDeserializer m_amount;
    Camt053ExchangeRateDeserializer m_exchangeRate;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_amount, &m_exchangeRate};
};

struct Camt053AmountDetails {
    Camt053ExchangeAmount instructedAmouont;
    Camt053ExchangeAmount transactionAmount;
    Camt053ExchangeAmount counterValueAmount;

    friend bool operator==(const Camt053AmountDetails &, const Camt053AmountDetails &) = default;
};

class Camt053AmountDetailsDeserializer final
    : public XMLBasePartDeserializer<Camt053AmountDetails> {
public:
    Camt053AmountDetailsDeserializer();

    QStringView elementKey() const override { return u"AmtDtls"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053AmountDetails makeElement() const override
    {
        return {m_instructedAmount.makeElement(), m_transactionAmount.makeElement(),
                m_counterValueAmount.makeElement()};
    }
    Camt053AmountDetails takeElement() override
    {
        return {m_instructedAmount.takeElement(), m_transactionAmount.takeElement(),
                m_counterValueAmount.takeElement()};
    }

private:
    Camt053ExchangeAmountDeserializer m_instructedAmount;
    Camt053ExchangeAmountDeserializer m_transactionAmount;
    Camt053ExchangeAmountDeserializer m_counterValueAmount;
    std::array<XMLPartDeserializerMethods *, 3> m_children{
        &m_instructedAmount, &m_transactionAmount, &m_counterValueAmount};
};

} // namespace tarnwick
