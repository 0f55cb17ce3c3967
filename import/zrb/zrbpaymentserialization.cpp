#include "zrbpaymentserialization.h"

#include "zrbaddressserialization.h"
#include "zrbconversion.h"

#include <import/importreport.h>
#include <import/messagelines.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/storedcodes.h>
#include <platform/decimal.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <rules/streetparser.h>
#include <rules/templatematching.h>

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick {

const QStringList &zrbPaymentKeyNames()
{
    static const QStringList names = {
        u"buchung"_s,   u"betrag"_s,    u"lastkonto"_s, u"termin"_s,    u"salaer"_s,  u"grund"_s,
        u"kategorie"_s, u"waehrung"_s,  u"endkonto"_s,  u"bankkonto"_s, u"anbc"_s,    u"endort"_s,
        u"endplz"_s,    u"endaddr1"_s,  u"endaddr2"_s,  u"endaddr3"_s,  u"bankort"_s, u"bankplz"_s,
        u"bankaddr1"_s, u"bankaddr2"_s, u"bankaddr3"_s, u"refnum"_s,    u"za"_s,      u"ausland"_s,
        u"swift"_s,     u"instrukt"_s,  u"bankswift"_s, u"land"_s};
    return names;
}

namespace {

using Keys = ZRBPaymentKeys;
using AddressKeys = ZRBAddressSerialization::AddressKeys;

/// A number truncated to a 64-bit integer; none when it is not finite or does not fit.
std::optional<qint64> truncatedInteger(std::optional<double> number)
{
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    const double truncated = std::trunc(*number);
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

/// An amount from the number's shortest decimal text, so that 0.1 stays 0.1.
platform::Decimal amountOf(std::optional<double> number)
{
    if (number && std::isfinite(*number)) {
        const auto amount = platform::Decimal::fromString(
            QString::number(*number, 'f', QLocale::FloatingPointShortest));
        if (amount)
            return *amount;
    }
    return platform::Decimal();
}

/// The texts that tell the record apart in the import report.
QString describe(const CBFReader::Row &row)
{
    QString recipient = row.text(Keys::endAddress1).value_or(QString());
    if (recipient.isEmpty())
        recipient = row.text(Keys::number).value_or(QString());
    const CBFReader::Row::Item *date = row.value(Keys::executionDate);
    const std::optional<QDateTime> when = date ? date->dateValue() : std::nullopt;
    return ImportReport::describePayment(recipient, row.text(Keys::amount).value_or(QString()),
                                         row.text(Keys::currency).value_or(QString()),
                                         when ? when->date().toString(Qt::ISODate) : QString());
}

// A transfer ("k") needs its foreign flag to be told domestic or foreign.
bool isKnownType(const QString &code, const CBFReader::Row &row)
{
    if (code == u"k"_s)
        return row.flag(Keys::foreign).has_value();
    return code == u"b"_s || code == u"r"_s || code == u"i"_s;
}

/// The charge bearer whose code the instruction text begins with; any other text shares none.
ChargeBearer chargeBearerOf(const QString &instruction)
{
    const QString text = instruction.toLower();
    if (text.startsWith(u"chg/our"_s))
        return ChargeBearer::debt;
    if (text.startsWith(u"chg/ben"_s))
        return ChargeBearer::cred;
    if (text.startsWith(u"chg/sha"_s))
        return ChargeBearer::shar;
    return ChargeBearer::slev;
}

} // namespace

ZRBPaymentSerialization::ZRBPaymentSerialization(platform::ObjectContext &context,
                                                 QStringList validAccounts,
                                                 std::map<qint64, Tag *> tags,
                                                 TemplateMatcher hasMatchingTemplate)
    : m_context(context)
    , m_validAccounts(std::move(validAccounts))
    , m_tags(std::move(tags))
    , m_hasMatchingTemplate(std::move(hasMatchingTemplate))
{}

Payment *ZRBPaymentSerialization::payment(const CBFReader::Row &row)
{
    const auto note = [&](ImportReport::Outcome outcome, const QString &reasonKey) {
        if (m_report)
            m_report->add(ImportReport::Kind::payment, outcome, describe(row),
                          LocalizedStrings::lookup(reasonKey));
    };
    const std::optional<QString> account = row.text(Keys::accountNumber);
    if (!account || !m_validAccounts.contains(*account)) {
        note(ImportReport::Outcome::leftOut, u"load_old.report.reason.account_not_kept"_s);
        return nullptr;
    }
    const std::optional<QString> code = row.text(Keys::za);
    if (!code) {
        note(ImportReport::Outcome::leftOut, u"load_old.report.reason.no_type"_s);
        return nullptr;
    }
    if (!isKnownType(code->toLower(), row))
        note(ImportReport::Outcome::changed, u"load_old.report.reason.unknown_type"_s);
    const std::optional<double> amount = row.number(Keys::amount);
    if (!amount || !std::isfinite(*amount))
        note(ImportReport::Outcome::changed, u"load_old.report.reason.amount_unreadable"_s);

    Payment *payment = Payment::insertNew(m_context);
    payment->setIsActive(true);

    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.predicate = platform::Predicate::format(u"oldVersionData.accountID = %@"_s, *account);
    request.limit = 1;
    if (const auto accounts = m_context.fetch(request); accounts && !accounts->isEmpty())
        payment->setDebitAccount(static_cast<DebitAccount *>(accounts->first()));

    payment->setAccountingText(row.text(Keys::accountingText));
    payment->setCurrency(row.text(Keys::currency));
    payment->setIsSalaryPayment(row.flag(Keys::isSalary).value_or(false));
    payment->setAmount(amountOf(amount));
    if (const CBFReader::Row::Item *date = row.value(Keys::executionDate))
        payment->setExecutionDate(date->dateValue());
    if (const auto id = truncatedInteger(row.number(Keys::tags))) {
        if (const auto tag = m_tags.find(*id); tag != m_tags.end() && tag->second)
            payment->addObject(u"tags"_s, tag->second);
    }

    applyType(*payment, code->toLower(), row);

    if (const auto message = row.text(Keys::message)) {
        if (payment->rawType() != qint32(PaymentKind::isr))
            applyImportedMessage(*message, *payment);
        else if (m_report && !message->trimmed().isEmpty())
            // An orange slip carries its reference only: the text stays in the report.
            m_report->add(
                ImportReport::Kind::payment, ImportReport::Outcome::changed, describe(row),
                LocalizedStrings::format(u"load_old.report.reason.message_not_kept"_s, {*message}));
    }
    markDone(*payment);
    if (code->toLower() != u"i"_s)
        saveTemplateUnlessMatched(*payment);
    return payment;
}

void ZRBPaymentSerialization::applyType(Payment &payment, const QString &code,
                                        const CBFReader::Row &row)
{
    ZRBAddressSerialization addresses(m_context);
    const std::optional<bool> foreign = row.flag(Keys::foreign);
    const std::optional<bool> bic = row.flag(Keys::swift);
    if (code == u"b"_s) {
        payment.setRawType(qint32(PaymentKind::isr));
        payment.setRawViewType(qint32(PaymentViewType::orange));
        payment.setReferenceNumber(row.text(Keys::referenceNumber));
        payment.setCreditorAddress(addresses.makeAddress(row, AddressKeys::recipient(false)));
        const bool hasBank = row.value(Keys::bankAddress1) || row.value(Keys::bankAddress2) ||
                             row.value(Keys::bankAddress3) || row.value(Keys::bankZIP) ||
                             row.value(Keys::bankCity);
        if (hasBank) {
            payment.setCreditorAgentAddress(addresses.makeAddress(row, AddressKeys::bank(false)));
            payment.setCreditorAgentAccountID(row.text(Keys::number));
        } else {
            payment.setCreditorAccountID(row.text(Keys::number));
        }
    } else if (code == u"r"_s) {
        payment.setCreditorAccountID(row.text(Keys::number));
        payment.setRawViewType(qint32(PaymentViewType::red));
        payment.setCreditorAddress(addresses.makeAddress(row, AddressKeys::recipient(false)));
        if (const auto bankAccount = row.text(Keys::bankNumber)) {
            payment.setRawType(qint32(PaymentKind::is2));
            payment.setCreditorAgentAccountID(bankAccount);
            payment.setCreditorAgentID(row.text(Keys::agentID));
            payment.setCreditorAgentAddress(addresses.makeAddress(row, AddressKeys::bank(false)));
        } else {
            payment.setRawType(qint32(PaymentKind::is1));
        }
    } else if (code == u"k"_s && foreign == false) {
        payment.setCreditorAccountID(row.text(Keys::number));
        payment.setRawViewType(qint32(PaymentViewType::national));
        const QString currency = payment.currency().value_or(QString()).toLower();
        payment.setRawType(qint32(currency == u"chf"_s || currency == u"eur"_s
                                      ? PaymentKind::iban
                                      : PaymentKind::foreignCurrency));
        payment.setCreditorAgentID(row.text(Keys::agentID));
        payment.setCreditorAddress(addresses.makeAddress(row, AddressKeys::recipient(false)));
        applyDomesticBank(payment);
    } else if (code == u"k"_s && foreign == true) {
        if (const auto instruction = row.text(Keys::instrukt))
            payment.setRawChargeBearer(qint32(chargeBearerOf(*instruction)));
        else
            payment.setRawChargeBearer(0);
        payment.setCreditorAccountID(row.text(Keys::number));
        payment.setCreditorAgentID(row.text(Keys::bankswift));
        payment.setIsCreditorAgentBIC(bic == true);
        payment.setRawType(qint32(PaymentKind::foreign));
        payment.setRawViewType(qint32(PaymentViewType::international));
        payment.setCreditorAddress(addresses.makeAddress(row, AddressKeys::recipient(true)));
        if (bic == false)
            payment.setCreditorAgentAddress(addresses.makeAddress(row, AddressKeys::bank(true)));
    } else if (code == u"i"_s) {
        switch (truncatedInteger(row.number(Keys::instrukt)).value_or(-1)) {
        case 0:
            payment.setRawChargeBearer(qint32(ChargeBearer::debt));
            break;
        case 1:
            payment.setRawChargeBearer(qint32(ChargeBearer::cred));
            break;
        case 2:
            payment.setRawChargeBearer(qint32(ChargeBearer::shar));
            break;
        default:
            break;
        }
        const std::optional<QString> creditorAccount = row.text(Keys::number);
        payment.setCreditorAccountID(creditorAccount);
        if (bic == true)
            payment.setCreditorAgentID(row.text(Keys::bankAddress1));
        bool isFormCode = false;
        const int formCode = row.text(Keys::land).value_or(QString()).toInt(&isFormCode, 10);
        if (isFormCode)
            payment.setFormCode(formCode);
        payment.setIsCreditorAgentBIC(bic == true);
        payment.setRawType(qint32(PaymentKind::foreign));
        payment.setRawViewType(qint32(PaymentViewType::international));
        Address *creditor = addresses.makeAddress(row, AddressKeys::recipientNameOnly());
        payment.setCreditorAddress(creditor);
        Address *agent = nullptr;
        if (bic != true) {
            agent = addresses.makeAddress(row, AddressKeys::bankNameOnly());
            payment.setCreditorAgentAddress(agent);
        }
        if (creditorAccount && creditorAccount->size() >= 3) {
            const QString country = creditorAccount->left(2);
            creditor->setCountryCode(country);
            if (agent)
                agent->setCountryCode(country);
        }
    }
}

void ZRBPaymentSerialization::applyDomesticBank(Payment &payment)
{
    bool isNumber = false;
    const qint32 clearing = payment.creditorAgentID().value_or(QString()).toInt(&isNumber, 10);
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!isNumber || !masterData)
        return;
    struct Bank {
        QString name, place, zipCode, postalAddress, countryCode;
    };
    std::optional<Bank> bank;
    masterData->performAndWait([&] {
        const auto record = fetchBankRecord(clearing, *masterData);
        if (record && *record) {
            const platform::ManagedObject &found = **record;
            bank = Bank{found.value(u"bank"_s).toString(), found.value(u"place"_s).toString(),
                        found.value(u"zipCode"_s).toString(),
                        found.value(u"postalAddress"_s).toString(),
                        found.value(u"countryCode"_s).toString()};
        }
    });
    if (!bank)
        return;
    Address *address = Address::insertNew(m_context);
    address->setName(bank->name);
    address->setCity(bank->place);
    address->setPostalCode(bank->zipCode);
    const StreetParser street(bank->postalAddress);
    address->setStreet(street.street());
    address->setBuildingNo(street.buildingNo());
    address->setCountryCode(!bank->countryCode.isEmpty()
                                ? bank->countryCode
                                : countryForPostalCode(bank->zipCode.isEmpty()
                                                           ? std::nullopt
                                                           : std::optional(bank->zipCode)));
    payment.setCreditorAgentAddress(address);
}

void ZRBPaymentSerialization::markDone(Payment &payment)
{
    const PaymentViewModel model(PaymentViewModel::Value::forPayment(&payment), m_context);
    payment.setIsDone(PaymentValidator::validate(model, PaymentValidator::storedChecks()).empty());
}

void ZRBPaymentSerialization::saveTemplateUnlessMatched(Payment &payment)
{
    PaymentViewModel model(PaymentViewModel::Value::forPayment(&payment), m_context);
    const bool fits = m_hasMatchingTemplate ? m_hasMatchingTemplate(model, m_context)
                                            : !matchingTemplates(model, m_context).isEmpty();
    if (fits)
        return;
    model.saveTemplate(nullptr, false);
}

} // namespace tarnwick
