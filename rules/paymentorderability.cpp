#include "paymentorderability.h"

#include "bankholidays.h"
#include "bankpaymentrules.h"
#include "calendardays.h"
#include "ibanvalidator.h"
#include "iso20022rules.h"
#include "masterdatacontext.h"
#include "paymentcheckvalues.h"
#include "paymentfilerules.h"
#include "paymenttext.h"
#include "sepachecker.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <platform/store/objectcontext.h>

#include <QStringList>

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Party = PaymentOrderability::Party;
using Field = PaymentOrderability::Field;
using Reason = PaymentOrderability::Reason;
using Refusal = PaymentOrderability::Refusal;
using Kind = PaymentKind;

bool isKindOneOf(Kind kind, std::initializer_list<Kind> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

QString storedText(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// Collects the refusals of one payment.
class Verdict {
public:
    void refuse(Reason reason, Field field, Party party = Party::none, qsizetype limit = 0,
                QString detail = {}, qsizetype width = 0)
    {
        m_refusals.append(Refusal{reason, field, party, limit, width, std::move(detail)});
    }
    void refuseLonger(const QString &written, qsizetype limit, Field field, Party party)
    {
        if (limit > 0 && characterCount(written) > limit)
            refuse(Reason::tooLong, field, party, limit);
    }
    QList<Refusal> refusals() const { return m_refusals; }

private:
    QList<Refusal> m_refusals;
};

// --- pain.001 ---

// A postal address as the pain.001 writer writes it: street, postal code and town must be
// there, each part no longer than the schema takes, the country two letters. A bank's address
// leaves out the parts that were never given, as the writer does.
// \a creditorOf, where given, is the payment whose creditor \a address is: stored without its
// country, the writer names the one the payment's form finds.
void judgeISO20022Address(Verdict &verdict, const Address &address, Party party, bool structured,
                          const Payment *creditorOf = nullptr)
{
    const bool absentPartsLeftOut = party == Party::bank;
    if (!address.street() && !absentPartsLeftOut)
        verdict.refuse(Reason::missing, Field::street, party);
    if (!address.postalCode() && !absentPartsLeftOut)
        verdict.refuse(Reason::missing, Field::postalCode, party);
    if (!address.city() && !absentPartsLeftOut)
        verdict.refuse(Reason::missing, Field::town, party);
    constexpr AddressLimitations limits = iso20022PartyAddressLimitations;
    const QString street = sanitizedPaymentText(storedText(address.street()));
    const QString building = sanitizedPaymentText(storedText(address.buildingNo()));
    QString country = storedText(address.countryCode());
    if (creditorOf && country.trimmed().isEmpty())
        country = creditorCountryAsSaved(*creditorOf).value_or(QString());
    const QString fileCountry = fileCountryCode(country);
    const bool writesCountry = isISO20022CountryCode(fileCountry);
    // Measured as written: without a country before it that "Ctry" names.
    const QString postalCode = sanitizedPaymentText(storedText(
        iso20022PostalCode(address.postalCode(), writesCountry ? fileCountry : QString())));
    const QString town = sanitizedPaymentText(storedText(address.city()));
    verdict.refuseLonger(street, limits.address, Field::street, party);
    verdict.refuseLonger(building, limits.buildingNumber, Field::buildingNumber, party);
    verdict.refuseLonger(postalCode, limits.postalCode, Field::postalCode, party);
    verdict.refuseLonger(town, limits.city, Field::town, party);
    if (!country.isEmpty() && !writesCountry)
        verdict.refuse(Reason::notCountryCode, Field::country, party, 0, country);
    if (!structured) {
        const auto joined = [](const QString &first, const QString &second) {
            return first.isEmpty() || second.isEmpty() ? first + second : first + u' ' + second;
        };
        verdict.refuseLonger(joined(street, building), iso20022AddressLineLength, Field::street,
                             party);
        verdict.refuseLonger(joined(postalCode, town), iso20022AddressLineLength, Field::town,
                             party);
    }
}

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

void judgeISO20022Agent(Verdict &verdict, const Payment &payment, Kind kind,
                        const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const std::optional<QString> agentID = payment.clearCreditorAgentID();
    // A Swiss IBAN names its bank by its clearing number, which the writer takes from it. The
    // IBAN is checked last: most payments are settled by their kind and agent.
    if (namesBankByIBAN(kind, payment.isCreditorAgentBIC(), storedText(agentID),
                        payment.creditorAgentAddress(), true) &&
        IBANValidator({u"CH"_s, u"LI"_s}, ibanFormats)
            .isValid(storedText(payment.clearCreditorAccountID())))
        return;
    if (isKindOneOf(kind, {Kind::isr, Kind::foreignSEPA, Kind::domesticPostal, Kind::bankCheque}) ||
        (storedText(agentID).isEmpty() && !isKindOneOf(kind, {Kind::is1, Kind::foreign})))
        return;
    const bool isBIC = payment.isCreditorAgentBIC();
    if (isBIC && !agentID)
        verdict.refuse(Reason::missing, Field::bic, Party::bank);
    if (!isBIC && isKindOneOf(kind, {Kind::is2, Kind::iban, Kind::foreignCurrency}))
        verdict.refuseLonger(sanitizedPaymentText(withoutLeadingZeros(storedText(agentID))),
                             iso20022ClearingNumberLength, Field::clearingNumber, Party::bank);
    // A bank abroad by its national number keeps its leading zeros.
    if (!isBIC && kind == Kind::foreign)
        verdict.refuseLonger(sanitizedPaymentText(storedText(agentID)),
                             iso20022ClearingNumberLength, Field::clearingNumber, Party::bank);
    const Address *bank = payment.creditorAgentAddress();
    // A Swiss bank named by its clearing number needs no address beside it.
    const bool namedByClearing =
        kind == Kind::foreignCurrency && !storedText(agentID).isEmpty() && !hasAnyPart(bank);
    if (((kind == Kind::foreign && !isBIC) || kind == Kind::foreignCurrency) && !namedByClearing) {
        if (!bank) {
            verdict.refuse(Reason::missing, Field::name, Party::bank);
            return;
        }
        verdict.refuseLonger(sanitizedPaymentText(storedText(bank->name())),
                             iso20022PartyAddressLimitations.name, Field::name, Party::bank);
        if (hasPostalParts(*bank))
            judgeISO20022Address(verdict, *bank, Party::bank, true);
    }
}

void judgeISO20022Parties(Verdict &verdict, const Payment &payment, Kind kind)
{
    if (const Address *creditor = payment.displayCreditorAddress()) {
        const QString name = sanitizedPaymentText(storedText(creditor->name()));
        if (!name.isEmpty()) {
            verdict.refuseLonger(name, iso20022PartyAddressLimitations.name, Field::name,
                                 Party::creditor);
            // Measured as written: a payment stored without its creditor's country goes with
            // the one its form finds.
            if (!isBlank(creditor->codeAndCity()))
                judgeISO20022Address(verdict, *creditor, Party::creditor,
                                     !isKindOneOf(kind, {Kind::foreign, Kind::foreignSEPA}),
                                     &payment);
        }
    }
    const Address *ultimate = payment.ultimateCreditorAddress();
    if (!ultimate || isKindOneOf(kind, {Kind::isr, Kind::is1, Kind::is2}))
        return;
    const std::optional<QString> name = ultimate->name();
    if (!name) {
        verdict.refuse(Reason::missing, Field::name, Party::ultimateCreditor);
        return;
    }
    const QString written = sanitizedPaymentText(*name);
    if (written.isEmpty())
        return;
    verdict.refuseLonger(written, iso20022PartyAddressLimitations.name, Field::name,
                         Party::ultimateCreditor);
    judgeISO20022Address(verdict, *ultimate, Party::ultimateCreditor, true);
}

// The debit account's holder as the block of its payments names it ("Dbtr"): no longer than the
// schema takes once written in the banks' set (thirty Chinese characters are more than seventy
// Latin letters). Whether it has a name at all is judged for every format (`judge`).
void judgeISO20022Holder(Verdict &verdict, const Payment &payment)
{
    const DebitAccount *account = payment.debitAccount();
    const Address *holder = account ? account->address() : nullptr;
    const QString name = holder ? sanitizedPaymentText(storedText(holder->name())) : QString();
    verdict.refuseLonger(name, iso20022PartyAddressLimitations.name, Field::name,
                         Party::debitAccountHolder);
}

void judgeISO20022(Verdict &verdict, const Payment &payment, Kind kind,
                   const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    judgeISO20022Holder(verdict, payment);
    judgeISO20022Agent(verdict, payment, kind, ibanFormats);
    judgeISO20022Parties(verdict, payment, kind);
    if (!remittanceTextFits(storedText(payment.message())))
        verdict.refuse(Reason::tooLong, Field::message, Party::none, iso20022RemittanceTextLength);
}

// --- DTA ---

void judgeDTAAddress(Verdict &verdict, const Address *address, Party party, DTARecordType record)
{
    const DTAAddressTexts texts = dtaAddressTexts(address);
    const qsizetype width = dtaAddressWidth(record);
    if (texts.name.size() > width)
        verdict.refuse(Reason::tooLong, Field::name, party, width);
    if (texts.street.size() > width)
        verdict.refuse(Reason::tooLong, Field::street, party, width);
    if (texts.town.size() > width)
        verdict.refuse(Reason::tooLong, Field::town, party, width);
}

void judgeDTAMessage(Verdict &verdict, const QString &message, DTARecordType record)
{
    const std::optional<DTAMessageShape> shape = dtaMessageShape(record);
    if (shape && dtaWrappedMessageLines(message, shape->width).size() > shape->lineCount)
        verdict.refuse(Reason::tooManyLines, Field::message, Party::none, shape->lineCount, {},
                       shape->width);
}

void judgeDTALength(Verdict &verdict, const QString &written, qsizetype limit, Reason reason,
                    Field field, Party party)
{
    if (written.size() > limit)
        verdict.refuse(reason, field, party, limit);
}

// Whether a TA 836 writes the payment's message as free text: the structured form holds one
// reference of at most 20 characters and nothing beside it.
bool writesDTAFreeText(const Payment &payment)
{
    const QString reference = writtenReference(storedText(payment.referenceNumber()));
    return (payment.formCode() & 1) != 0 || reference.isEmpty() || reference.size() > 20 ||
           !sanitizedPaymentText(storedText(payment.message())).isEmpty();
}

// The message lines a record writes: a reference it has no field for goes first, as the writer
// puts it.
QString dtaWrittenMessage(const Payment &payment, Kind kind, DTARecordType record)
{
    const bool hasAgentID =
        !sanitizedPaymentText(storedText(payment.clearCreditorAgentID())).isEmpty();
    return dtaMessageWithReference(
        dtaReferenceLine(record, kind, storedText(payment.referenceNumber()), hasAgentID),
        storedText(payment.message()));
}

void judgeDTARecord(Verdict &verdict, const Payment &payment, Kind kind, DTARecordType record,
                    const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const DebitAccount *account = payment.debitAccount();
    judgeDTAAddress(verdict, account ? account->address() : nullptr, Party::debitAccountHolder,
                    record);
    // The amount field holds the amount with its comma and two decimals; it is never cut.
    const qsizetype amountWidth =
        record == DTARecordType::ta826 || record == DTARecordType::ta827 ? 12 : 15;
    if (const std::optional<platform::Decimal> amount = payment.amount())
        judgeDTALength(verdict, amount->toFixed(2, platform::Decimal::Rounding::HalfEven),
                       amountWidth, Reason::tooLong, Field::amount, Party::none);
    const QString agent = sanitizedPaymentText(storedText(payment.clearCreditorAgentID()));
    const QString message = dtaWrittenMessage(payment, kind, record);
    switch (record) {
    case DTARecordType::ta826:
        judgeDTAAddress(verdict, payment.displayCreditorAddress(), Party::creditor, record);
        return;
    case DTARecordType::ta827:
        judgeDTALength(verdict, agent, *dtaClearingWidth(record), Reason::tooLong,
                       Field::clearingNumber, Party::bank);
        judgeDTAAddress(verdict, payment.creditorAddress(), Party::creditor, record);
        judgeDTAAddress(verdict, payment.creditorAgentAddress(), Party::bank, record);
        judgeDTAMessage(verdict, message, record);
        if (kind != Kind::is1)
            judgeDTALength(verdict,
                           sanitizedPaymentText(storedText(payment.clearCreditorAccountID())), 27,
                           Reason::accountNotInRecord, Field::creditorAccount, Party::creditor);
        return;
    case DTARecordType::ta830: {
        judgeDTAAddress(verdict, payment.creditorAddress(), Party::creditor, record);
        if (!isKindOneOf(kind, {Kind::isr, Kind::is1}))
            judgeDTAAddress(verdict, payment.creditorAgentAddress(), Party::bank, record);
        judgeDTALength(verdict, agent, *dtaClearingWidth(record), Reason::tooLong,
                       Field::clearingNumber, Party::bank);
        QString creditorAccount = storedText(payment.clearCreditorAgentAccountID());
        if (kind != Kind::isr || creditorAccount.isEmpty())
            creditorAccount = storedText(payment.clearCreditorAccountID());
        judgeDTALength(verdict, sanitizedPaymentText(creditorAccount), 21,
                       Reason::accountNotInRecord, Field::creditorAccount, Party::creditor);
        // An orange slip's record carries its reference where others carry the message.
        if (kind != Kind::isr)
            judgeDTAMessage(verdict, message, record);
        return;
    }
    case DTARecordType::ta836: {
        judgeDTAAddress(verdict, payment.creditorAddress(), Party::creditor, record);
        const std::optional<QString> creditorAccount = payment.clearCreditorAccountID();
        if (!creditorAccount)
            verdict.refuse(Reason::missing, Field::creditorAccount, Party::creditor);
        const bool namesItsBank = IBANValidator({u"CH"_s, u"LI"_s}, ibanFormats)
                                      .isValid(sanitizedPaymentText(storedText(creditorAccount)));
        // A bank given by name and address takes two lines of 35; one by its identifier, 70.
        const bool byBIC = kind != Kind::is2 && payment.isCreditorAgentBIC();
        if (const auto lines = dta836BankLines(byBIC, payment.creditorAgentAddress());
            lines && !namesItsBank) {
            judgeDTALength(verdict, lines->name, dta836BankLineWidth, Reason::tooLong, Field::name,
                           Party::bank);
            judgeDTALength(verdict, lines->place, dta836BankLineWidth, Reason::tooLong, Field::town,
                           Party::bank);
        } else if (!namesItsBank) {
            judgeDTALength(verdict, agent, *dtaClearingWidth(record), Reason::tooLong,
                           Field::clearingNumber, Party::bank);
        }
        if (writesDTAFreeText(payment))
            judgeDTAMessage(verdict, message, record);
        return;
    }
    }
}

std::optional<DTARecordType> judgeDTA(Verdict &verdict, const Payment &payment, Kind kind,
                                      const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const QString currency = storedText(payment.currency());
    const auto record = dtaRecordType(
        kind, currency,
        [&] {
            return IBANValidator({}, ibanFormats).isValid(storedText(payment.creditorAccountID()));
        },
        payment.isCreditorAgentAddressNotNil());
    if (!record) {
        if (record.error() == DTASerializationError::incorrectCurrency)
            verdict.refuse(Reason::currencyNotInRecord, Field::currency, Party::none, 0,
                           currency.toUpper());
        else
            verdict.refuse(Reason::noRecord, Field::paymentType);
        return std::nullopt;
    }
    judgeDTARecord(verdict, payment, kind, *record, ibanFormats);
    return *record;
}

// SEPA carries euros only; a file that says SEPA with another currency is refused by the bank.
void judgeSEPACurrency(Verdict &verdict, const Payment &payment, Kind kind)
{
    const QString currency = storedText(payment.currency()).toUpper();
    if (PaymentFileRules::isSEPA(kind, payment.rawServiceLevelCode()) &&
        !PaymentFileRules::isSEPACurrency(currency))
        verdict.refuse(Reason::sepaNotInEuro, Field::currency, Party::none, 0, currency);
}

// The country that keeps a payment to \a iban out of SEPA, by the same rule that decides a
// payment's kind when it is saved or imported; none when it may go as SEPA.
template<class InSEPA>
std::optional<QString> countryOutsideSEPA(const QString &iban, const QString &bic,
                                          const QStringList &named, const QString &creditor,
                                          const IBANFormatsProvider &formats, const InSEPA &inSEPA,
                                          bool reaches)
{
    if (reaches)
        return std::nullopt;
    const QString territory = QString(iban).remove(u' ').left(2).toUpper();
    if (!inSEPA(territory))
        return territory;
    const QString bank = payeeBankCountry(iban, bic, named, formats);
    if (bank.size() == 2 && !inSEPA(bank))
        return bank;
    return creditor.trimmed().toUpper();
}

// A kind stored as SEPA stands only where today's rules still send the payment so: its account
// and its bank in the SEPA area. A file that says SEPA for a Turkish account at a German bank,
// or a French IBAN of a bank in Nouméa, is refused by the bank; it is not rewritten as a
// payment abroad here, which would send what the user was never shown.
void judgeSEPAKind(Verdict &verdict, const Payment &payment, Kind kind,
                   const std::shared_ptr<const IBANFormatsProvider> &ibanFormats,
                   const SEPAArea *area)
{
    if (kind != Kind::foreignSEPA || !ibanFormats)
        return;
    const QString iban = storedText(payment.clearCreditorAccountID()).remove(u' ');
    const bool byBIC = payment.isCreditorAgentBIC();
    const QString bic = byBIC ? storedText(payment.clearCreditorAgentID()) : QString();
    const Address *bank = payment.creditorAgentAddress();
    const bool bankByAddress = !byBIC && hasAnyPart(bank);
    const QString bankCountry =
        bankByAddress ? storedText(bank->countryCode()).trimmed().toUpper() : QString();
    if (bankByAddress && bankCountry.isEmpty()) {
        verdict.refuse(Reason::notInSEPA, Field::paymentType);
        return;
    }
    const QStringList named = bankByAddress ? QStringList{bankCountry} : QStringList();
    const Address *creditorAddress = payment.creditorAddress();
    const QString creditor =
        creditorAddress ? storedText(creditorAddress->countryCode()) : QString();
    std::optional<QString> outside;
    if (area) {
        const auto inSEPA = [area](const QString &country) { return area->contains(country); };
        outside =
            countryOutsideSEPA(iban, bic, named, creditor, *ibanFormats, inSEPA,
                               isPayeeBankInSEPA(iban, bic, named, creditor, *ibanFormats, *area));
    } else {
        platform::ObjectContext *context = masterDataViewContext();
        // Without master data on this thread nothing tells where the bank lies; the kind was
        // judged with it when it was stored.
        if (!context || !context->isOnContextThread())
            return;
        const auto inSEPA = [context](const QString &country) {
            return isSEPATerritory(country, *context);
        };
        outside = countryOutsideSEPA(
            iban, bic, named, creditor, *ibanFormats, inSEPA,
            isPayeeBankInSEPA(iban, bic, named, creditor, *ibanFormats, *context));
    }
    if (outside)
        verdict.refuse(Reason::notInSEPA, Field::paymentType, Party::none, 0, *outside);
}

Refusal dateRefusal(Reason reason, qsizetype limit = 0, QString detail = {})
{
    return Refusal{reason, Field::executionDate, Party::none, limit, 0, std::move(detail)};
}

} // namespace

PaymentOrderability
PaymentOrderability::judge(const Payment &payment,
                           const std::shared_ptr<const IBANFormatsProvider> &ibanFormats,
                           const SEPAArea *area)
{
    PaymentOrderability judged;
    const DebitAccount *account = payment.debitAccount();
    if (!account)
        return judged;
    judged.m_target.format = debitAccountFormat(account->rawFormat());
    if (!judged.m_target.format)
        return judged;
    Verdict verdict;
    // Both files name the account by its number and its bank by the clearing number in it.
    const std::optional<QString> number = account->number();
    const std::optional<QString> iid =
        number && !number->trimmed().isEmpty() ? account->iid() : std::optional<QString>();
    if (!iid || iid->isEmpty())
        verdict.refuse(Reason::notAccepted, Field::debitAccount);
    // Both files name the account's holder as the one who orders: a blank there leaves the bank
    // without an ordering party. A name of blanks, or of signs the files cannot carry, is none.
    const Address *holder = account->address();
    if (!holder || !BankPaymentRules::hasWritableName(storedText(holder->name())))
        verdict.refuse(Reason::missing, Field::name, Party::debitAccountHolder);
    const std::optional<Kind> kind = payment.kind();
    if (kind) {
        judgeSEPACurrency(verdict, payment, *kind);
        judgeSEPAKind(verdict, payment, *kind, ibanFormats, area);
    }
    switch (*judged.m_target.format) {
    case DebitAccountFormat::iso:
        // A number that names no kind is written as a bank cheque.
        judgeISO20022(verdict, payment, kind.value_or(Kind::bankCheque), ibanFormats);
        // Cut, a stored identification would be another than the one the statement names.
        if (!PaymentFileRules::keepsEndToEndID(
                payment.endToEndID(),
                kind && PaymentFileRules::isSEPA(*kind, payment.rawServiceLevelCode())))
            verdict.refuse(Reason::endToEndIDTooLong, Field::endToEndID, Party::none,
                           PaymentFileRules::longestEndToEndID);
        break;
    case DebitAccountFormat::dta:
        if (kind && !dtaCarriesReference(*kind, storedText(payment.creditorAccountID()),
                                         storedText(payment.referenceNumber())))
            verdict.refuse(Reason::referenceNotInDTA, Field::reference);
        if (kind)
            judged.m_target.record = judgeDTA(verdict, payment, *kind, ibanFormats);
        else
            verdict.refuse(Reason::noRecord, Field::paymentType);
        break;
    }
    judged.m_refusals = verdict.refusals();
    return judged;
}

std::optional<Refusal> PaymentOrderability::judgeExecutionDate(const Payment &payment,
                                                               const QDateTime &now,
                                                               std::optional<qint64> allowedDays,
                                                               const BankHolidayCalendar *holidays)
{
    const std::optional<QDateTime> date = payment.executionDate();
    if (!date || !date->isValid())
        return dateRefusal(Reason::missing);
    return judgeExecutionDate(*date, payment, now, allowedDays, holidays);
}

std::optional<Refusal> PaymentOrderability::judgeExecutionDate(const QDateTime &date,
                                                               const Payment &payment,
                                                               const QDateTime &now,
                                                               std::optional<qint64> allowedDays,
                                                               const BankHolidayCalendar *holidays)
{
    if (!date.isValid())
        return dateRefusal(Reason::missing);
    if (date.toLocalTime().date() < now.toLocalTime().date())
        return dateRefusal(Reason::dateInPast);
    if (isWeekend(date))
        return dateRefusal(Reason::weekendDate);
    const DebitAccount *account = payment.debitAccount();
    const QString iid = account ? account->iid().value_or(QString()) : QString();
    const auto type = fromRawValue<PaymentViewType>(payment.rawViewType());
    const PaymentViewType viewType = type.value_or(PaymentViewType::national);
    if (const std::optional<QString> holiday =
            holidays ? holidays->holiday(date, iid, viewType) : isBankHoliday(date, iid, viewType))
        return dateRefusal(Reason::bankHoliday, 0, *holiday);
    // The bank's own limit decides where it has one, also when it allows more than a year.
    if (allowedDays && wholeDays(date, now) > *allowedDays)
        return dateRefusal(Reason::beyondAllowedDays, *allowedDays);
    if (!allowedDays && wholeDays(date, now) > BankPaymentRules::executionHorizonDays)
        return dateRefusal(Reason::beyondHorizon, BankPaymentRules::executionHorizonDays);
    return std::nullopt;
}

bool PaymentOrderability::isLate(const QDateTime &date, const QDateTime &now)
{
    return date.isValid() && date.toLocalTime().date() == now.toLocalTime().date();
}

namespace {

/// The first day from \a day on that the judge lets go; none when the bank's allowed days end
/// first.
std::optional<QDateTime> firstDayLetGo(QDateTime day, const Payment &payment, const QDateTime &now,
                                       std::optional<qint64> allowedDays,
                                       const BankHolidayCalendar *holidays)
{
    // Weekends and a run of holidays end within days; the bound keeps a holiday set that
    // names every day from holding the caller.
    for (int step = 0; step < 366; ++step, day = day.addDays(1)) {
        const std::optional<PaymentOrderability::Refusal> refusal =
            PaymentOrderability::judgeExecutionDate(day, payment, now, allowedDays, holidays);
        if (!refusal)
            return day;
        if (refusal->reason == PaymentOrderability::Reason::beyondAllowedDays)
            return std::nullopt;
    }
    return std::nullopt;
}

/// The start of the payment's execution date when it lies after \a earliest, else \a earliest.
QDateTime laterOf(const Payment &payment, const QDateTime &earliest)
{
    const std::optional<QDateTime> stored = payment.executionDate();
    return stored && stored->isValid() && stored->toLocalTime() > earliest
               ? stored->toLocalTime().date().startOfDay()
               : earliest;
}

} // namespace

std::optional<QDateTime>
PaymentOrderability::nextPossibleExecutionDate(const Payment &payment, const QDateTime &now,
                                               std::optional<qint64> allowedDays,
                                               const BankHolidayCalendar *holidays)
{
    const QDateTime today = now.toLocalTime().date().startOfDay();
    return firstDayLetGo(laterOf(payment, today), payment, now, allowedDays, holidays);
}

std::optional<QDateTime>
PaymentOrderability::nextTimelyExecutionDate(const Payment &payment, const QDateTime &now,
                                             std::optional<qint64> allowedDays,
                                             const BankHolidayCalendar *holidays)
{
    const QDateTime tomorrow = now.toLocalTime().date().addDays(1).startOfDay();
    const QDateTime today = now.toLocalTime().date().startOfDay();
    // A date later today is today still: late.
    const QDateTime later = laterOf(payment, today);
    return firstDayLetGo(later > today ? later : tomorrow, payment, now, allowedDays, holidays);
}

} // namespace tarnwick
