#include "iso20022transaction.h"

#include "iso20022parties.h"
#include "iso20022paymentinformation.h"

#include <rules/paymenttext.h>

#include <rules/clearingsystem.h>
#include <rules/dtarecordrules.h>
#include <rules/iso20022rules.h>
#include <rules/iid.h>
#include <rules/paymentfilerules.h>
#include <paymentfiles/paymentfilecheck.h>
#include <model/address.h>
#include <model/addresstexts.h>
#include <model/basepayment.h>
#include <model/kindlists.h>
#include <model/storedcodes.h>

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = ISO20022SerializationError;
using Kind = PaymentKind;

constexpr AddressLimitations creditorLimitations = partyAddressLimitations;

bool isOneOf(Kind kind, std::initializer_list<Kind> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::optional<QString> serviceLevelCode(qint32 raw)
{
    const std::optional<ServiceLevel> level = fromRawValue<ServiceLevel>(raw);
    return level ? std::optional(serviceLevelISOCode(*level)) : std::nullopt;
}

std::optional<QString> chargeBearerCode(qint32 raw)
{
    const std::optional<ChargeBearer> bearer = fromRawValue<ChargeBearer>(raw);
    return bearer ? std::optional(chargeBearerISOCode(*bearer)) : std::nullopt;
}

bool isTrimmedEmpty(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

bool isCurrencyCode(const QString &code)
{
    return code.size() == 3 && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
           });
}

QString textOrEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// Identifiers are written as stored. Only an instruction identification can be longer than the
// schema takes here (the end-to-end one is refused before): it is cut, as it is the ordering
// party's own and goes no further than its bank; one with characters the schema does not take
// is left out, as the element may be.
QString identifierOrNew(const std::optional<QString> &stored,
                        const std::function<QString()> &newIdentifier, const QString &prefix,
                        const std::function<void(const QString &)> &store)
{
    const QString cut = firstCharacters(textOrEmpty(stored), 35);
    if (!cut.isEmpty())
        return cut;
    const QString identifier = newIdentifier();
    // At its exact length: the payment keeps it, and an order keeps many payments.
    QString made;
    made.reserve(prefix.size() + identifier.size());
    made.append(prefix);
    made.append(identifier);
    store(made);
    return made;
}

// The country of the bank a payment abroad names by its address.
QString foreignBankCountry(const Payment &payment)
{
    const Address *bank = payment.creditorAgentAddress();
    return bank ? fileCountryCode(textOrEmpty(bank->countryCode())) : QString();
}

// "CdtrAgt", or none when the payment's kind and agent call for none. \a swissBank is the
// clearing number of the creditor's account when it is a Swiss or Liechtenstein IBAN.
platform::Expected<std::optional<XMLElement>, Error>
creditorAgent(const Payment &payment, Kind kind, const std::optional<QString> &swissBank)
{
    const std::optional<QString> agentID = payment.clearCreditorAgentID();
    // A payment abroad to a Swiss IBAN whose bank neither a BIC nor an address names goes by
    // the clearing number in the IBAN, as a national payment in that currency would.
    if (namesBankByIBAN(kind, payment.isCreditorAgentBIC(), textOrEmpty(agentID),
                        payment.creditorAgentAddress(), swissBank.has_value())) {
        XMLElement member(u"ClrSysMmbId"_s);
        member.append(XMLElement(u"ClrSysId"_s)).append(u"Cd"_s, u"CHBCC"_s);
        member.append(u"MmbId"_s, withoutLeadingZeros(*swissBank));
        XMLElement element(u"CdtrAgt"_s);
        element.append(XMLElement(u"FinInstnId"_s)).append(std::move(member));
        return std::optional(std::move(element));
    }
    // A SEPA payment needs no agent, as its IBAN names the bank; but a BIC the user typed is
    // written, as the bank routes by it where it has it.
    const bool isSEPAWithBIC = kind == Kind::foreignSEPA && payment.isCreditorAgentBIC() &&
                               !textOrEmpty(agentID).isEmpty();
    if (!isSEPAWithBIC &&
        (isOneOf(kind, {Kind::isr, Kind::foreignSEPA, Kind::domesticPostal, Kind::bankCheque}) ||
         (textOrEmpty(agentID).isEmpty() && !isOneOf(kind, {Kind::is1, Kind::foreign}))))
        return std::optional<XMLElement>();

    XMLElement agent(u"FinInstnId"_s);
    const bool isBIC = payment.isCreditorAgentBIC();
    if (isBIC) {
        if (!agentID)
            return platform::Unexpected(Error::emptyBIC);
        agent.append(u"BIC"_s, sanitizedPaymentText(withoutLeadingZeros(*agentID)));
    } else if (isOneOf(kind, {Kind::is1, Kind::is2, Kind::iban, Kind::foreignCurrency})) {
        const QString memberID = sanitizedPaymentText(
            kind == Kind::is1 ? u"9000"_s : withoutLeadingZeros(textOrEmpty(agentID)));
        // The schema's member identification holds 35 characters; a cut one names another bank.
        constexpr qsizetype longestMemberID = 35;
        if (memberID.size() > longestMemberID)
            return platform::Unexpected(Error::clearingNumberTooLong);
        XMLElement &member = agent.append(XMLElement(u"ClrSysMmbId"_s));
        member.append(XMLElement(u"ClrSysId"_s)).append(u"Cd"_s, u"CHBCC"_s);
        member.append(u"MmbId"_s, memberID);
    } else if (kind == Kind::foreign && !textOrEmpty(agentID).isEmpty()) {
        // A bank abroad named by its national number (an ABA routing number, a sort code) is
        // read in the clearing system of its country, whose code goes beside it. Leading zeros
        // are part of such numbers.
        // Its system's own form: a sort code printed with dashes goes without them.
        const std::optional<ClearingSystem> system =
            ClearingSystem::of(foreignBankCountry(payment));
        const std::optional<QString> normalized =
            system ? system->normalized(textOrEmpty(agentID)) : std::nullopt;
        const QString memberID =
            normalized ? *normalized : sanitizedPaymentText(textOrEmpty(agentID));
        if (memberID.size() > iso20022ClearingNumberLength)
            return platform::Unexpected(Error::clearingNumberTooLong);
        XMLElement &member = agent.append(XMLElement(u"ClrSysMmbId"_s));
        if (system)
            member.append(XMLElement(u"ClrSysId"_s)).append(u"Cd"_s, system->code);
        member.append(u"MmbId"_s, memberID);
    }
    const Address *address = payment.creditorAgentAddress();
    // A Swiss bank named by the clearing number of its IBAN needs no address beside it.
    const bool namedByClearing =
        kind == Kind::foreignCurrency && !textOrEmpty(agentID).isEmpty() && !hasAnyPart(address);
    if (((kind == Kind::foreign && !isBIC) || kind == Kind::foreignCurrency) && !namedByClearing) {
        if (!address)
            return platform::Unexpected(Error::incorrectAddress);
        // "Nm" is optional here; a name the sanitiser empties is left out, not written empty.
        const QString name = sanitizedPaymentText(textOrEmpty(address->name()));
        if (characterCount(name) > 70)
            return platform::Unexpected(Error::addressTooLong);
        if (!name.isEmpty())
            agent.append(u"Nm"_s, name);
        // A bank known by its name alone (the bank master's, without town) has no address to
        // write, and an empty one says nothing.
        // A bank is named by its identifier or its name; the parts of its address that were
        // never given (a CSV line without the bank's street) are left out like empty ones.
        if (hasPostalParts(*address)) {
            auto postal = ISO20022Serialization::PostalAddress().serialize(
                *address, true, creditorLimitations,
                ISO20022Serialization::PostalAddress::AbsentParts::leftOut);
            if (!postal)
                return platform::Unexpected(postal.error());
            agent.append(std::move(*postal));
        }
    }
    XMLElement element(u"CdtrAgt"_s);
    element.append(std::move(agent));
    return std::optional(std::move(element));
}

// "RmtInf" with the structured reference, or with the message as free text; none without both.
// The reference is written as the creditor issued it, in capitals and without blanks: padded
// or reformatted it would be another reference.
platform::Expected<std::optional<XMLElement>, Error> remittanceInformation(const Payment &payment,
                                                                           Kind kind)
{
    const QString message = sanitizedPaymentText(textOrEmpty(payment.message()));
    if (!remittanceTextFits(message))
        return platform::Unexpected(Error::messageTooLong);
    const QString reference = textOrEmpty(payment.referenceNumber());
    XMLElement element(u"RmtInf"_s);
    if (reference.isEmpty()) {
        if (message.isEmpty())
            return std::optional<XMLElement>();
        element.append(u"Ustrd"_s, message);
        return std::optional(std::move(element));
    }

    // An orange slip's reference in the length its participant number gives, as DTA writes it.
    QString participant = textOrEmpty(payment.clearCreditorAgentAccountID());
    if (participant.isEmpty())
        participant = textOrEmpty(payment.clearCreditorAccountID());
    const QString text = kind == Kind::isr ? isrReferenceDigits(participant, reference)
                                           : writtenReference(reference);
    const bool isCreditorReference = text.startsWith(u"RF"_s);
    XMLElement referenceInformation(u"CdtrRefInf"_s);
    if (kind == Kind::iban) {
        XMLElement &type =
            referenceInformation.append(XMLElement(u"Tp"_s)).append(XMLElement(u"CdOrPrtry"_s));
        if (isCreditorReference)
            type.append(u"Cd"_s, u"SCOR"_s);
        else
            type.append(u"Prtry"_s, u"QRR"_s);
    }
    referenceInformation.append(u"Ref"_s, text);

    XMLElement &structured = element.append(XMLElement(u"Strd"_s));
    structured.append(std::move(referenceInformation));
    if (kind == Kind::iban && !message.isEmpty())
        structured.append(u"AddtlRmtInf"_s, message);
    return std::optional(std::move(element));
}

} // namespace

ISO20022Serialization::TransactionInformation::TransactionInformation(
    const Environment &environment)
    : m_environment(environment)
    , m_swissIBANs({u"CH"_s, u"LI"_s}, environment.ibanFormats)
    , m_anyIBANs({}, environment.ibanFormats)
{}

platform::Expected<XMLElement, Error>
ISO20022Serialization::TransactionInformation::serialize(Payment &payment,
                                                         bool writesPaymentType) const
{
    // A number that names no kind is a bank cheque wherever kinds are listed; for the creditor
    // account that acts as for an IBAN payment, as both go by the IBAN check.
    const Kind kind = payment.kind().value_or(Kind::bankCheque);
    XMLElement element(u"CdtTrfTxInf"_s);

    // A payment the banks would refuse, or whose file would say something else than was
    // entered, never gets this far in the program; one stored before, or changed since, stops
    // the file here.
    if (m_environment.checksPayments && PaymentFileCheck::check(payment, m_environment.ibanFormats))
        return platform::Unexpected(Error::paymentInvalid);

    // 1. Identifiers. An empty one would be an empty element the schema refuses, so empty
    // counts as missing for both. The end-to-end identification travels to the creditor and
    // back in the statement: a longer one is refused, as cut it would be another.
    if (!PaymentFileRules::keepsEndToEndID(
            payment.endToEndID(), PaymentFileRules::isSEPA(kind, payment.rawServiceLevelCode())))
        return platform::Unexpected(Error::endToEndIDTooLong);
    XMLElement &identification = element.append(XMLElement(u"PmtId"_s));
    if (const QString instruction =
            identifierOrNew(payment.id(), m_environment.newIdentifier, QString(),
                            [&payment](const QString &made) { payment.setId(made); });
        PaymentFileRules::isSwiftIdentifier(instruction))
        identification.append(u"InstrId"_s, instruction);
    identification.append(
        u"EndToEndId"_s,
        identifierOrNew(payment.endToEndID(), m_environment.newIdentifier, u"ETE"_s,
                        [&payment](const QString &made) { payment.setEndToEndID(made); }));

    // 2. The payment's own type, when its block has none.
    if (writesPaymentType) {
        PaymentType::PaymentTypeInformation information;
        information.service = serviceLevelCode(payment.rawServiceLevelCode());
        information.isSalary = payment.isSalaryPayment();
        if (kind == Kind::isr)
            information.code = u"CH01"_s;
        element.append(PaymentType().serialize(information));
    }

    // 3. Amount. "Ccy" takes three capitals only; anything else is refused here rather than by
    // the bank.
    const std::optional<platform::Decimal> amount = payment.amount();
    const QString currency = textOrEmpty(payment.currency());
    if (!amount || currency.isEmpty())
        return platform::Unexpected(Error::amountInvalid);
    if (!isCurrencyCode(currency))
        return platform::Unexpected(Error::incorrectCurrency);
    XMLElement &instructed = element.append(XMLElement(u"Amt"_s))
                                 .append(u"InstdAmt"_s, paymentAmountText(*amount, currency));
    instructed.setAttribute(u"Ccy"_s, currency.toUpper());

    // 4. Charges.
    if (const auto bearer = chargeBearerCode(payment.rawChargeBearer());
        bearer && kind != Kind::foreignSEPA)
        element.append(u"ChrgBr"_s, *bearer);

    // 5. A red slip to a Swiss IBAN without agent gets the IBAN's bank as its agent, stored
    // before the agent is written.
    if (payment.rawViewType() == rawValue(PaymentViewType::red) &&
        textOrEmpty(payment.clearCreditorAgentID()).isEmpty()) {
        const QString account = textOrEmpty(payment.creditorAccountID());
        if (m_swissIBANs.isValid(account)) {
            if (const auto bank = iid(account))
                payment.setCreditorAgentID(*bank);
        }
    }

    // 6. Creditor agent.
    const QString creditorIBAN = textOrEmpty(payment.clearCreditorAccountID());
    const std::optional<QString> swissBank =
        kind == Kind::foreign && m_swissIBANs.isValid(creditorIBAN) ? iid(creditorIBAN)
                                                                    : std::nullopt;
    auto agent = creditorAgent(payment, kind, swissBank);
    if (!agent)
        return platform::Unexpected(agent.error());
    if (*agent)
        element.append(std::move(**agent));

    // 7. Creditor: only with a name that survives sanitising, which the schema requires.
    if (const Address *creditor = payment.displayCreditorAddress();
        creditor && !sanitizedPaymentText(textOrEmpty(creditor->name())).isEmpty()) {
        PaymentUser user;
        user.name = creditor->name();
        if (!isTrimmedEmpty(creditor->codeAndCity()))
            user.address = creditor;
        user.addressLimitations = creditorLimitations;
        user.structuredAddress = !isOneOf(kind, {Kind::foreign, Kind::foreignSEPA});
        // A payment an earlier build stored without its creditor's country goes with the one
        // its form finds, as if it had been saved.
        user.creditorOf = &payment;
        auto party = User().serialize({u"Cdtr"_s, user});
        if (!party)
            return platform::Unexpected(party.error());
        element.append(std::move(*party));
    }

    // 8. Creditor account.
    QString account = textOrEmpty(payment.clearCreditorAccountID());
    if (kind == Kind::isr) {
        if (const QString participant = textOrEmpty(payment.clearCreditorAgentAccountID());
            !participant.isEmpty())
            account = participant;
    }
    const bool isOther = isOneOf(kind, {Kind::isr, Kind::is1}) || !m_anyIBANs.isValid(account);
    XMLElement &creditorAccount = element.append(XMLElement(u"CdtrAcct"_s));
    creditorAccount.append(
        AccountIdentification().serialize({isOther ? AccountIdentificationInformation::Kind::other
                                                   : AccountIdentificationInformation::Kind::iban,
                                           account}));

    // 9. Ultimate creditor. A name the sanitiser empties leaves the element out; a missing
    // name fails in the party writer.
    if (const Address *ultimate = payment.ultimateCreditorAddress();
        ultimate && !isOneOf(kind, {Kind::isr, Kind::is1, Kind::is2})) {
        const std::optional<QString> name = ultimate->name();
        if (!name || !sanitizedPaymentText(*name).isEmpty()) {
            PaymentUser user;
            user.name = name;
            user.address = ultimate;
            user.addressLimitations = creditorLimitations;
            auto party = User().serialize({u"UltmtCdtr"_s, user});
            if (!party)
                return platform::Unexpected(party.error());
            element.append(std::move(*party));
        }
    }

    // 10. Remittance information.
    auto remittance = remittanceInformation(payment, kind);
    if (!remittance)
        return platform::Unexpected(remittance.error());
    if (*remittance)
        element.append(std::move(**remittance));
    return element;
}

} // namespace tarnwick
