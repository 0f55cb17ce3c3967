#include "camt053statements.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053OwnerDeserializer::Camt053OwnerDeserializer()
    : m_name(u"Nm"_s)
    , m_postalAddress(u"PstlAdr"_s)
{}

Camt053AccountDeserializer::Camt053AccountDeserializer()
    : m_curreny(u"Ccy"_s)
    , m_owner(u"Ownr"_s)
    , m_servicer(u"Svcr"_s)
{
    m_owner.setChargedBytes(Camt053Rare<Camt053Owner>::heldBytes);
    m_servicer.setChargedBytes(Camt053Rare<Camt053PartyAgent>::heldBytes);
}

Camt053PeriodDeserializer::Camt053PeriodDeserializer()
    : m_from(u"FrDtTm"_s)
    , m_to(u"ToDtTm"_s)
{}

Camt053Period Camt053PeriodDeserializer::makeElement() const
{
    return {Camt053DateDeserializer::dateFromISODateTime(m_from.element()),
            Camt053DateDeserializer::dateFromISODateTime(m_to.element())};
}

Camt053BalanceDeserializer::Camt053BalanceDeserializer()
    : m_date(u"Dt"_s)
{}

Camt053StatementDeserializer::Camt053StatementDeserializer()
    : m_id(u"Id"_s)
    , m_creationDateTime(u"CreDtTm"_s)
    , m_electronicSequenceNumber(u"ElctrncSeqNb"_s)
    , m_legalSequenceNumber(u"LglSeqNb"_s)
    , m_period(u"FrToDt"_s)
{
    m_entities.setSpansOccurrences(true);
    m_period.setChargedBytes(Camt053Rare<Camt053Period>::heldBytes);
}

const XMLChildNames *Camt053StatementDeserializer::checkedChildren() const
{
    // Every element a statement holds in the editions read.
    static constexpr QStringView names[] = {
        u"Id",     u"StmtPgntn",   u"ElctrncSeqNb", u"RptgSeq",     u"LglSeqNb", u"CreDtTm",
        u"FrToDt", u"CpyDplctInd", u"RptgSrc",      u"Acct",        u"RltdAcct", u"Intrst",
        u"Bal",    u"TxsSummry",   u"Ntry",         u"AddtlStmtInf"};
    static constexpr XMLChildNames children{names, u"a statement's parts and entries"};
    return &children;
}

Camt053Statement Camt053StatementDeserializer::makeElement() const
{
    return {m_account.makeElement(),
            m_balances.makeElement(),
            m_entities.makeElement(),
            m_id.element(),
            Camt053DateDeserializer::dateFromISODateTime(m_creationDateTime.element()),
            m_electronicSequenceNumber.element(),
            m_legalSequenceNumber.element(),
            rareValue(m_period)};
}

const XMLChildNames *Camt053BankToCustomerStatementDeserializer::checkedChildren() const
{
    static constexpr QStringView names[] = {u"GrpHdr", u"Stmt", u"SplmtryData"};
    static constexpr XMLChildNames children{names, u"the statements of the message"};
    return &children;
}

Camt053BankToCustomerStatement Camt053BankToCustomerStatementDeserializer::makeElementSoFar() const
{
    Camt053BankToCustomerStatement statement = makeElement();
    if (std::optional<Camt053Statement> open = m_statements.makeOpenElement())
        statement.statements.append(std::move(*open));
    return statement;
}

void Camt053BankToCustomerStatementDeserializer::setEntityHandler(EntityHandler handler)
{
    // Without entries, statements are small: however many a message holds, the limit of a
    // read that hands entries on is for the open statement and its entry.
    m_statements.setSettlesValues(bool(handler));
    if (!handler) {
        m_statements.setPreparation({});
        return;
    }
    // A fresh statement reader is made only once the one before it has finished, so the number
    // of statements kept so far is the index of the statement that it will read.
    m_statements.setPreparation(
        [this, handler = std::move(handler)](Camt053StatementDeserializer &statement) {
            const qsizetype index = m_statements.count();
            statement.setEntityHandler(
                [handler, index](Camt053Entity &&entity) { handler(index, std::move(entity)); });
        });
}

} // namespace tarnwick
