/*
 * Builds the "PmtInf" block of one payments group: first the head, with the data shared by the
 * group and its debit account, then one element for each payment. The head can also be made alone,
 * for a caller that streams the transactions after it. One predicate decides whether the head or
 * the transactions state the payment type, and both sides must follow it. Making a head may store
 * a new identifier in the group, which stays there even if a later step fails, so a second pass
 * writes the same one.
 */
#include "iso20022paymentinformation.h"

#include "iso20022parties.h"
#include "iso20022transaction.h"

#include <rules/paymenttext.h>

#include <model/address.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <model/kindlists.h>
#include <model/paymentsgroup.h>
#include <model/storedcodes.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = ISO20022SerializationError;

// Translates the stored number into the code for the debtor account's type. A number that matches
// no known advice falls back to "NOA" instead of failing the file. The switch has no default, so a
// compiler can warn when an enumerator is added without a code.
QString debitAdviceCode(qint32 rawDebitAdvice)
{
    const std::optional<GroupDebitAdvice> advice = fromRawValue<GroupDebitAdvice>(rawDebitAdvice);
    if (!advice)
        return u"NOA"_s;
    switch (*advice) {
    case GroupDebitAdvice::noa:
        return u"NOA"_s;
    case GroupDebitAdvice::sia:
        return u"SIA"_s;
    case GroupDebitAdvice::cnd:
        return u"CND"_s;
    case GroupDebitAdvice::cwd:
        return u"CWD"_s;
    }
    return u"NOA"_s;
}

// Wraps an account as `name` > "Id" > "IBAN", for the debtor account and the fee account alike.
// The text is always treated as an IBAN, so it loses its spaces and is put in capitals.
XMLElement accountElement(const QString &name, const QString &iban)
{
    XMLElement element(name);
    element.append(ISO20022Serialization::AccountIdentification().serialize(
        {AccountIdentificationInformation::Kind::iban, iban}));
    return element;
}

} // namespace

// The children are appended in the order the schema demands: priority, service level, local
// instrument, category purpose. A new one has to go in at its place in that sequence.
XMLElement
ISO20022Serialization::PaymentType::serialize(const PaymentTypeInformation &information) const
{
    XMLElement element(u"PmtTpInf"_s);
    if (information.isHighPrio)
        element.append(u"InstrPrty"_s, u"HIGH"_s);
    if (information.service && !information.service->isEmpty())
        element.append(XMLElement(u"SvcLvl"_s)).append(u"Cd"_s, *information.service);
    // The code is sanitised before the test, so one that sanitises to nothing leaves no empty
    // "LclInstrm". The service level above is written as given.
    const QString code = sanitizedPaymentText(information.code.value_or(QString()));
    if (!code.isEmpty())
        element.append(XMLElement(u"LclInstrm"_s)).append(u"Prtry"_s, code);
    if (information.isSalary.value_or(false))
        element.append(XMLElement(u"CtgyPurp"_s)).append(u"Cd"_s, u"SALA"_s);
    return element;
}

// The environment is kept by reference and must outlive this object.
ISO20022Serialization::PaymentInformation::PaymentInformation(const Environment &environment)
    : m_environment(environment)
{}

bool ISO20022Serialization::PaymentInformation::transactionsWritePaymentType(
    const PaymentsGroup &group)
{
    // A SEPA, salary or express group has one type for all its payments, which the head states
    // once. For any other group the payments may differ, so each transaction states its own.
    return !(group.isSEPA() || group.isSalary() || group.isExpress());
}

platform::Expected<XMLElement, Error>
ISO20022Serialization::PaymentInformation::serialize(PaymentsGroup &group,
                                                     const DebitAccount &account) const
{
    // The head comes first because the schema wants its elements before the transactions; its
    // failure is returned as it is.
    auto element = serializeHead(group, account);
    if (!element)
        return element;
    // Every transaction is made before any is attached, so a failing one leaves no block.
    const bool writesPaymentType = transactionsWritePaymentType(group);
    const TransactionInformation transaction(m_environment);
    const QList<Payment *> payments = group.payments();
    std::vector<XMLElement> transactions;
    transactions.reserve(payments.size());
    for (Payment *payment : payments) {
        auto made = transaction.serialize(*payment, writesPaymentType);
        if (!made)
            return platform::Unexpected(made.error());
        transactions.push_back(std::move(*made));
    }
    // The elements are moved in the order of the group's payments, which is thus their order in
    // the file.
    for (XMLElement &made : transactions)
        element->append(std::move(made));
    return element;
}

platform::Expected<XMLElement, Error>
ISO20022Serialization::PaymentInformation::serializeHead(PaymentsGroup &group,
                                                         const DebitAccount &account) const
{
    // An empty identifier would be an empty "PmtInfId", which the schema refuses: it is made
    // anew like a missing one.
    QString identifier = group.id().value_or(QString());
    if (identifier.isEmpty()) {
        identifier = m_environment.newIdentifier();
        // The identifier is stored whole, while the file gets at most its first 35 characters.
        group.setId(identifier);
    }

    XMLElement element(u"PmtInf"_s);
    element.append(u"PmtInfId"_s, firstCharacters(identifier, 35));
    element.append(u"PmtMtd"_s, group.isCheque() ? u"CHK"_s : u"TRF"_s);
    element.append(u"BtchBookg"_s, group.batchBooking() ? u"true"_s : u"false"_s);

    const bool isExpress = group.isExpress();
    // This is the counterpart of the flag handed to the transactions: exactly when they leave out
    // the payment type, the block writes it.
    if (!transactionsWritePaymentType(group)) {
        PaymentType::PaymentTypeInformation information;
        if (group.isSEPA())
            information.service = serviceLevelISOCode(ServiceLevel::sepa);
        information.isSalary = group.isSalary();
        const QList<Payment *> payments = group.payments();
        // The first payment stands for the whole express group, and the test for an empty group
        // must come before `first()`. An express group that starts with an `isr` payment thus gets
        // both "HIGH" and "CH01".
        if (isExpress && !payments.isEmpty() &&
            payments.first()->kind() == std::optional(PaymentKind::isr))
            information.code = u"CH01"_s;
        information.isHighPrio = isExpress;
        element.append(PaymentType().serialize(information));
    }

    // From here on the appends follow the schema's sequence: date, debtor, account, agent, charge
    // bearer, charges account. The checks sit between them, so the first missing item in that
    // order decides the error.
    const std::optional<QDateTime> executionDate = group.executionDate();
    if (!executionDate)
        return platform::Unexpected(Error::emptyExecutionDate);
    element.append(u"ReqdExctnDt"_s, isoDateFormatter().string(*executionDate));

    // A name the sanitiser empties would give an empty "Nm"; the account is as good as nameless.
    const Address *address = account.address();
    // An account without an address and one whose address has no name both end as an empty name
    // and fail alike.
    const QString debtorName =
        address ? sanitizedPaymentText(address->name().value_or(QString())) : QString();
    if (debtorName.isEmpty())
        return platform::Unexpected(Error::debitAccountIncorrect);
    if (characterCount(debtorName) > 70)
        return platform::Unexpected(Error::addressTooLong);
    element.append(XMLElement(u"Dbtr"_s)).append(u"Nm"_s, debtorName);

    const std::optional<QString> number = account.number();
    if (!number)
        return platform::Unexpected(Error::debitAccountIncorrect);
    // "Tp" must follow the "Id" that `accountElement` has already put in, so the advice code is
    // appended afterwards.
    XMLElement debtorAccount = accountElement(u"DbtrAcct"_s, *number);
    debtorAccount.append(XMLElement(u"Tp"_s))
        .append(u"Prtry"_s, debitAdviceCode(group.rawDebitAdvice()));
    element.append(std::move(debtorAccount));

    const std::optional<QString> iid = account.iid();
    if (!iid)
        return platform::Unexpected(Error::debitAccountIncorrect);
    // Each `append` returns the new child, so the chain descends and the reference ends at the
    // innermost element, "ClrSysMmbId". There the clearing system has to come before the member
    // number.
    XMLElement &memberIdentification = element.append(XMLElement(u"DbtrAgt"_s))
                                           .append(XMLElement(u"FinInstnId"_s))
                                           .append(XMLElement(u"ClrSysMmbId"_s));
    memberIdentification.append(XMLElement(u"ClrSysId"_s)).append(u"Cd"_s, u"CHBCC"_s);
    // The member number goes without its padding: "00762" is written as "762".
    memberIdentification.append(u"MmbId"_s, withoutLeadingZeros(*iid));

    // Only a SEPA block names the charge bearer for all its transactions; for other groups the
    // head says nothing about charges here.
    if (group.isSEPA())
        element.append(u"ChrgBr"_s, chargeBearerISOCode(ChargeBearer::slev));
    // A missing and an empty fee account are treated alike: the optional "ChrgsAcct" is left out.
    const QString feeAccount = account.feeAccountNumber().value_or(QString());
    if (!feeAccount.isEmpty())
        element.append(accountElement(u"ChrgsAcct"_s, feeAccount));
    return element;
}

} // namespace tarnwick
