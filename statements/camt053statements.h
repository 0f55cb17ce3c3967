#pragma once

#include "camt053agents.h"
#include "camt053common.h"
#include "camt053entries.h"
#include "camt053parties.h"
#include "xmlarraydeserializer.h"
#include "xmlpartdeserializer.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <variant>

namespace tarnwick {

/// A balance of a statement; its `type` is the credit or debit mark, `typeCode` says which
/// balance it is ("OPBD" opening booked, "CLBD" closing booked, "CLAV" closing available, …),
/// `date` the day or time it stands at.
struct Camt053Balance {
    Camt053Amount amount;
    std::optional<CreditDebitType> type;
    Camt053CodeOrProprietary typeCode;
    std::optional<QDateTime> date;

    friend bool operator==(const Camt053Balance &, const Camt053Balance &) = default;
};

/// Reads "Bal". A credit line in it has an amount of its own, which is not the balance's.
class Camt053BalanceDeserializer final : public XMLBasePartDeserializer<Camt053Balance> {
public:
    Camt053BalanceDeserializer();

    QStringView elementKey() const override { return u"Bal"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Balance makeElement() const override
    {
        return {m_amount.makeElement(), m_type.makeElement(), m_typeCode.makeElement().code,
                m_date.makeElement()};
    }

private:
    Camt053AmountDeserializer m_amount;
    Camt053CreditDebitType m_type;
    Camt053TypeDeserializer m_typeCode;
    Camt053DateDeserializer m_date;
    std::array<XMLPartDeserializerMethods *, 4> m_children{&m_amount, &m_type, &m_typeCode,
                                                           &m_date};
};

struct Camt053Owner {
    QString name;
    Camt053PostalAddress address;

    friend bool operator==(const Camt053Owner &, const Camt053Owner &) = default;
};

class Camt053OwnerDeserializer final : public XMLBasePartDeserializer<Camt053Owner> {
public:
    Camt053OwnerDeserializer();

    QStringView elementKey() const override { return u"Ownr"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Owner makeElement() const override
    {
        return {m_name.element(), m_postalAddress.makeElement()};
    }

private:
    XMLStringDeserializer m_name;
    Camt053PostalAddressDeserializer m_postalAddress;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_name, &m_postalAddress};
};

/// The account of a statement. Its owner and the bank that keeps it are held apart: a message
/// of many statements would otherwise cost their room in every one, given or not.
struct Camt053Account {
    Camt053Identification id;
    QString currency;
    Camt053Rare<Camt053Owner> owner;
    /// The bank that keeps the account ("Svcr").
    Camt053Rare<Camt053PartyAgent> servicer;

    friend bool operator==(const Camt053Account &, const Camt053Account &) = default;
};

class Camt053AccountDeserializer final : public XMLBasePartDeserializer<Camt053Account> {
public:
    Camt053AccountDeserializer();

    QStringView elementKey() const override { return u"Acct"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Account makeElement() const override
    {
        return {m_id.makeElement(), m_curreny.element(), rareValue(m_owner), rareValue(m_servicer)};
    }

private:
    Camt053IdentificationDeserializer m_id;
    XMLStringDeserializer m_curreny;
    XMLLazyDeserializer<Camt053OwnerDeserializer> m_owner;
    XMLLazyDeserializer<Camt053PartyAgentDeserializer> m_servicer;
    std::array<XMLPartDeserializerMethods *, 4> m_children{&m_id, &m_curreny, &m_owner,
                                                           &m_servicer};
};

/// The period a statement covers ("FrToDt"); a bound that does not read is none.
struct Camt053Period {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;

    friend bool operator==(const Camt053Period &, const Camt053Period &) = default;
};

class Camt053PeriodDeserializer final : public XMLBasePartDeserializer<Camt053Period> {
public:
    Camt053PeriodDeserializer();

    QStringView elementKey() const override { return u"FrToDt"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Period makeElement() const override;

private:
    XMLStringDeserializer m_from;
    XMLStringDeserializer m_to;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_from, &m_to};
};

/// One statement ("Stmt"): its account, balances and entries, the bank's identification of the
/// statement, when the bank made it, and its sequence numbers (by which a missing or repeated
/// statement shows). The period is held apart, as the account's owner and bank are: a statement
/// that gives little costs little.
struct Camt053Statement {
    Camt053Account account;
    QList<Camt053Balance> balances;
    QList<Camt053Entity> entities;
    QString id;
    std::optional<QDateTime> creationDateTime;
    QString electronicSequenceNumber;
    QString legalSequenceNumber;
    Camt053Rare<Camt053Period> period;

    friend bool operator==(const Camt053Statement &, const Camt053Statement &) = default;
};

class Camt053StatementDeserializer final : public XMLBasePartDeserializer<Camt053Statement> {
public:
    Camt053StatementDeserializer();

    /// Hands each entry to `handler` at its end tag in place of keeping it.
    void setEntityHandler(std::function<void(Camt053Entity &&entity)> handler)
    {
        m_entities.setElementHandler(std::move(handler));
    }

    QStringView elementKey() const override { return u"Stmt"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    /// Entries are expected here: any element that is no part of a statement stops the read.
    const XMLChildNames *checkedChildren() const override;
    Camt053Statement makeElement() const override;

private:
    Camt053AccountDeserializer m_account;
    XMLArrayDeserializer<Camt053BalanceDeserializer> m_balances;
    XMLArrayDeserializer<Camt053EntityDeserializer> m_entities;
    XMLStringDeserializer m_id;
    XMLStringDeserializer m_creationDateTime;
    XMLStringDeserializer m_electronicSequenceNumber;
    XMLStringDeserializer m_legalSequenceNumber;
    XMLLazyDeserializer<Camt053PeriodDeserializer> m_period;
    std::array<XMLPartDeserializerMethods *, 8> m_children{&m_account,
                                                           &m_balances,
                                                           &m_entities,
                                                           &m_id,
                                                           &m_creationDateTime,
                                                           &m_electronicSequenceNumber,
                                                           &m_legalSequenceNumber,
                                                           &m_period};
};

/// Follows the group header's nesting; nothing of it is kept.
class Camt053GroupHeader final : public XMLBasePartDeserializer<std::monostate> {
public:
    Camt053GroupHeader() = default;

    QStringView elementKey() const override { return u"GrpHdr"; }
};

/// A bank-to-customer statement message: its statements in document order.
struct Camt053BankToCustomerStatement {
    QList<Camt053Statement> statements;

    friend bool operator==(const Camt053BankToCustomerStatement &,
                           const Camt053BankToCustomerStatement &) = default;
};

/// The top reader of a statement message ("BkToCstmrStmt").
class Camt053BankToCustomerStatementDeserializer final
    : public XMLBasePartDeserializer<Camt053BankToCustomerStatement> {
public:
    using EntityHandler = std::function<void(qsizetype statementIndex, Camt053Entity entity)>;

    Camt053BankToCustomerStatementDeserializer() = default;

    /// Hands every entry to `handler` with the index of its statement, in place of keeping it.
    void setEntityHandler(EntityHandler handler);

    QStringView elementKey() const override { return u"BkToCstmrStmt"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    /// Statements are expected here: any element that is no part of the message stops the read.
    const XMLChildNames *checkedChildren() const override;
    Camt053BankToCustomerStatement makeElement() const override
    {
        return {m_statements.makeElement()};
    }
    /// The statements read so far, after a read that stopped at a fault: those that closed
    /// and the one still open, with what closed in it (its account, balances and entries).
    Camt053BankToCustomerStatement makeElementSoFar() const;

private:
    Camt053GroupHeader m_group;
    XMLArrayDeserializer<Camt053StatementDeserializer> m_statements;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_group, &m_statements};
};

} // namespace tarnwick

// Records hold nothing that points into themselves: a list of them grows by moving its block,
// without copying every value into a second block beside the first.
Q_DECLARE_TYPEINFO(tarnwick::Camt053Balance, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tarnwick::Camt053Statement, Q_RELOCATABLE_TYPE);
