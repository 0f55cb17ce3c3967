#pragma once

#include "camt053common.h"
#include "camt053transactiondetails.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tarnwick {

struct Camt053BatchDetails {
    QString messageID;
    QString paymentID;
    QString numberOfTransactions;
    QString totalAmount;
    std::optional<CreditDebitType> creditDebitIndicator;

    friend bool operator==(const Camt053BatchDetails &, const Camt053BatchDetails &) = default;
};

class Camt053BatchDetailsDeserializer final : public XMLBasePartDeserializer<Camt053BatchDetails> {
public:
    Camt053BatchDetailsDeserializer();

    QStringView elementKey() const override { return u"Btch"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053BatchDetails makeElement() const override;

private:
    XMLStringDeserializer m_messageID;
    XMLStringDeserializer m_paymentID;
    XMLStringDeserializer m_numberOfTransactions;
    XMLStringDeserializer m_totalAmount;
    Camt053CreditDebitType m_creditDebitIndicator;
    std::array<XMLPartDeserializerMethods *, 5> m_children{&m_messageID, &m_paymentID,
                                                           &m_numberOfTransactions, &m_totalAmount,
                                                           &m_creditDebitIndicator};
};

/// The details of an entry: its batch and its transactions.
struct Camt053EntryDetails {
    /// Held apart: only collective bookings give a batch.
    Camt053Rare<Camt053BatchDetails> batch;
    /// Every transaction ("TxDtls"), in document order.
    QList<Camt053TransactionDetails> transactions;

    /// The first of `transactions`, or an empty one. Not a copy of its own: details without a
    /// transaction are common, and each copy would be the size of a whole transaction.
    const Camt053TransactionDetails &transactionDetails() const;

    friend bool operator==(const Camt053EntryDetails &, const Camt053EntryDetails &) = default;
};

class Camt053EntryDetailsDeserializer final : public XMLBasePartDeserializer<Camt053EntryDetails> {
public:
    Camt053EntryDetailsDeserializer() = default;

    QStringView elementKey() const override { return u"NtryDtls"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    /// Transactions are expected here: any other element stops the read.
    const XMLChildNames *checkedChildren() const override;
    Camt053EntryDetails makeElement() const override;
    Camt053EntryDetails takeElement() override;

private:
    template<typename Self>
    static Camt053EntryDetails make(Self &self);

    Camt053BatchDetailsDeserializer m_batch;
    XMLArrayDeserializer<Camt053TransactionDetailsDeserializer> m_transactions;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_batch, &m_transactions};
};

struct Camt053AddInfoIndicator {
    QString messageNameID;
    QString messageID;

    friend bool operator==(const Camt053AddInfoIndicator &,
                           const Camt053AddInfoIndicator &) = default;
};

class Camt053AddInfoIndicatorDeserializer final
    : public XMLBasePartDeserializer<Camt053AddInfoIndicator> {
public:
    Camt053AddInfoIndicatorDeserializer();

    QStringView elementKey() const override { return u"AddtlInfInd"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053AddInfoIndicator makeElement() const override
    {
        return {m_messageNameID.element(), m_messageID.element()};
    }

private:
    XMLStringDeserializer m_messageNameID;
    XMLStringDeserializer m_messageID;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_messageNameID, &m_messageID};
};

/// One entry ("Ntry") of a statement.
struct Camt053Entity {
    QString reference;
    Camt053Amount amount;
    std::optional<QDateTime> bookingDate;
    std::optional<QDateTime> valueDate;
    QString accountServiceReference;
    Camt053Rare<Camt053AddInfoIndicator> addInfoIndicator;
    QList<Camt053EntryDetails> details;
    /// Whether the entry credits or debits the account; `amount` itself carries no sign.
    std::optional<CreditDebitType> creditDebitIndicator;
    /// True when the entry reverses an earlier one ("RvslInd" "true" or "1").
    bool reversalIndicator = false;
    /// The entry's additional information ("AddtlNtryInf").
    QString addInfo;
    /// Whether the entry is booked ("BOOK"), pending ("PDNG") or for information ("INFO"); a
    /// pending entry may still change or be cancelled.
    /// Shared with the entry before when it is the same, as it nearly always is.
    Camt053Rare<Camt053CodeOrProprietary> status;
    /// The bank transaction code of the entry as a whole, also where it has no transaction
    /// details; shared as the status is.
    Camt053Rare<Camt053BankTransactionCode> bankTransactionCode;
    /// The amounts of the entry as a whole, where it gives them (an exchange rate, the amount
    /// instructed before charges).
    Camt053Rare<Camt053AmountDetails> amountDetails;
    /// The charges of the entry as a whole.
    Camt053Rare<Camt053Charges> charges;

    friend bool operator==(const Camt053Entity &, const Camt053Entity &) = default;
};

class Camt053EntityDeserializer final : public XMLBasePartDeserializer<Camt053Entity> {
public:
    Camt053EntityDeserializer();

    QStringView elementKey() const override { return u"Ntry"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Entity makeElement() const override;
    Camt053Entity takeElement() override;

private:
    template<typename Self>
    static Camt053Entity make(Self &self);

    XMLStringDeserializer m_reference;
    Camt053AmountDeserializer m_amount;
    Camt053DateDeserializer m_bookingDate;
    Camt053DateDeserializer m_valueDate;
    XMLStringDeserializer m_accountServiceReference;
    Camt053AddInfoIndicatorDeserializer m_addInfoIndicator;
    XMLArrayDeserializer<Camt053EntryDetailsDeserializer> m_details;
    Camt053CreditDebitType m_creditDebitIndicator;
    XMLStringDeserializer m_reversalIndicator;
    XMLStringDeserializer m_addInfo;
    Camt053CodeOrProprietaryDeserializer m_status;
    Camt053BankTransactionCodeDeserializer m_bankTransactionCode;
    XMLLazyDeserializer<Camt053AmountDetailsDeserializer> m_amountDetails;
    XMLArrayDeserializer<Camt053ChargesDeserializer> m_charges;
    std::array<XMLPartDeserializerMethods *, 14> m_children{&m_reference,
                                                            &m_amount,
                                                            &m_bookingDate,
                                                            &m_valueDate,
                                                            &m_accountServiceReference,
                                                            &m_addInfoIndicator,
                                                            &m_details,
                                                            &m_creditDebitIndicator,
                                                            &m_reversalIndicator,
                                                            &m_addInfo,
                                                            &m_status,
                                                            &m_bankTransactionCode,
                                                            &m_amountDetails,
                                                            &m_charges};
    Camt053RareSharer<Camt053CodeOrProprietary> m_statuses;
    Camt053RareSharer<Camt053BankTransactionCode> m_bankTransactionCodes;
};

} // namespace tarnwick

// Records hold nothing that points into themselves: a list of them grows by moving its block,
// without copying every value into a second block beside the first.
Q_DECLARE_TYPEINFO(tarnwick::Camt053EntryDetails, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tarnwick::Camt053Entity, Q_RELOCATABLE_TYPE);
