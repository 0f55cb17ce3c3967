#include "instructionfilewriter.h"

#include "addresslending.h"
#include "paymentfilecheck.h"
#include "paymentverdicts.h"

#include <model/address.h>
#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/storedcodes.h>
#include <paymentfiles/dta/basedtaserializer.h>
#include <paymentfiles/dta/dtaserialization.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <paymentfiles/iso20022/iso20022transaction.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/iso20022rules.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentchecklookups.h>
#include <rules/postaldirectoryanswers.h>
#include <rules/paymentcheckvalues.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <rules/sepachecker.h>

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = InstructionFileWriter::Error;

platform::Expected<void, Error> writeFile(const QByteArray &data, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return platform::Unexpected(Error{Error::Kind::file, 0, file.errorString(), {}, {}});
    return {};
}

// Which decimals the currency of \a payment has, and the file of its debit account carries.
QString amountDecimalsReason(const Payment &payment)
{
    const DebitAccount *account = payment.debitAccount();
    return PaymentValidator::amountDecimalsMessage(
        payment.currency().value_or(QString()),
        account ? debitAccountFormat(account->rawFormat()) : std::nullopt);
}

// Why the file of its debit account does not take \a payment: the first field the judge
// refuses, or the first rule of the banks it breaks.
std::optional<Error> fileRefusal(const Payment &payment,
                                 const std::shared_ptr<const IBANFormatsProvider> &ibanFormats,
                                 const SEPAArea *area)
{
    const PaymentOrderability judged = PaymentOrderability::judge(payment, ibanFormats, area);
    if (!judged.isOrderable())
        return Error{Error::Kind::orderability,
                     0,
                     {},
                     InstructionFileWriter::paymentName(payment),
                     judged.refusals().constFirst()};
    if (const auto broken = PaymentFileCheck::checkBankRules(payment, ibanFormats))
        return Error{Error::Kind::payment,
                     int(*broken),
                     *broken == PaymentFileCheck::Error::amountDecimals
                         ? amountDecimalsReason(payment)
                         : QString(),
                     InstructionFileWriter::paymentName(payment),
                     {}};
    return std::nullopt;
}

// A missing part of an address, as the judge names fields: with whose address it is, so that
// the alert does not ask for "the name" when the bank's is missing.
std::optional<PaymentOrderability::Refusal> addressRefusal(PaymentValidator::Error error,
                                                           const Payment &payment)
{
    using Validation = PaymentValidator::Error;
    using Field = PaymentOrderability::Field;
    using Party = PaymentOrderability::Party;
    const bool secondIsBank = payment.rawViewType() == rawValue(PaymentViewType::international) ||
                              payment.rawViewType() == rawValue(PaymentViewType::national);
    const Party second = secondIsBank ? Party::bank : Party::ultimateCreditor;
    const auto missing = [](Field field, Party party) {
        return PaymentOrderability::Refusal{
            PaymentOrderability::Reason::missing, field, party, 0, 0, {}};
    };
    const struct {
        Validation error;
        Field field;
        bool isFirstAddress;
    } addressParts[] = {
        {Validation::firstAddressName, Field::name, true},
        {Validation::firstAddressCity, Field::town, true},
        {Validation::firstAddressZIP, Field::postalCode, true},
        {Validation::secondAddressName, Field::name, false},
        {Validation::secondAddressCity, Field::town, false},
        {Validation::secondAddressZIP, Field::postalCode, false},
    };
    for (const auto &part : addressParts) {
        if (part.error == error)
            return missing(part.field, part.isFirstAddress ? Party::creditor : second);
    }
    return std::nullopt;
}

// A clearing number longer than its field, with the field's width in the file the payment goes
// into.
std::optional<PaymentOrderability::Refusal>
clearingNumberRefusal(PaymentValidator::Error error, const Payment &payment,
                      const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    if (error != PaymentValidator::Error::clearingNumber)
        return std::nullopt;
    const PaymentOrderability::Target target =
        PaymentOrderability::judge(payment, ibanFormats).target();
    qsizetype width = iso20022ClearingNumberLength;
    if (target.format == DebitAccountFormat::dta) {
        const std::optional<qsizetype> recordWidth =
            target.record ? dtaClearingWidth(*target.record) : std::nullopt;
        if (!recordWidth)
            return std::nullopt;
        width = *recordWidth;
    }
    return PaymentOrderability::Refusal{PaymentOrderability::Reason::tooLong,
                                        PaymentOrderability::Field::clearingNumber,
                                        PaymentOrderability::Party::bank,
                                        width,
                                        0,
                                        {}};
}

// What the DTA record of \a payment refuses that the judge did not name: written on its own, as
// the file would write it, and thrown away.
std::optional<DTASerializationError>
dtaRecordRefusal(const Payment &payment,
                 const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const DebitAccount *account = payment.debitAccount();
    if (!account || account->rawFormat() != qint32(DebitAccount::Format::dta))
        return std::nullopt;
    const auto record = DTASerialization::makeRecord(
        DTASerialization::PaymentData{payment, DTASerialization::currentTime(), 1, ibanFormats});
    if (!record)
        return record.error();
    if (const auto text = (*record)->serialize(); !text)
        return text.error();
    return std::nullopt;
}

// The payment whose transaction the pain.001 writer refuses; the first of the order when the
// order or its account is at fault, which all its payments share.
Payment *refusedISO20022Payment(PaymentInstruction &order,
                                const ISO20022Serialization::Environment &environment)
{
    const ISO20022Serialization::TransactionInformation transaction(environment);
    const QList<Payment *> payments = order.payments();
    for (Payment *payment : payments) {
        if (!transaction.serialize(*payment, true))
            return payment;
    }
    return payments.isEmpty() ? nullptr : payments.first();
}

Payment *refusedDTAPayment(PaymentInstruction &order,
                           const DTASerialization::Environment &environment)
{
    const QDateTime exportDate = order.creationDate().value_or(environment.now());
    const QList<Payment *> payments = order.payments();
    int number = 0;
    for (Payment *payment : payments) {
        const auto record = DTASerialization::makeRecord(
            DTASerialization::PaymentData{*payment, exportDate, ++number, environment.ibanFormats});
        if (!record || !(*record)->serialize())
            return payment;
    }
    // More payments than the file counts: the first that no longer fits.
    if (payments.size() > DTASerialization::maximumPayments)
        return payments.at(DTASerialization::maximumPayments);
    return payments.isEmpty() ? nullptr : payments.first();
}

// What the user learns of a writer's refusal: the payment at fault and its field, by the judge
// where it can name the field, else by the writer's code.
Error writerRefusal(Error::Kind kind, int code, const Payment *payment,
                    const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    if (!payment)
        return Error{kind, code, {}, {}, {}};
    if (std::optional<Error> refused = fileRefusal(*payment, ibanFormats, nullptr))
        return std::move(*refused);
    return Error{kind, code, {}, InstructionFileWriter::paymentName(*payment), {}};
}

// The file's total, which the bank checks against its payments: a total wider than its field is
// refused with every payment of the order named, never cut to another sum.
std::optional<Error> totalRefusal(const PaymentInstruction &order, qint32 format)
{
    const QList<Payment *> payments = order.payments();
    platform::Decimal total;
    for (const Payment *payment : payments)
        total += payment->amount().value_or(platform::Decimal(0));
    Error refused;
    if (format == qint32(DebitAccount::Format::dta) && !DTATotalRecord::fits(total))
        refused =
            Error{Error::Kind::dta, errorCode(DTASerializationError::totalTooWide), {}, {}, {}};
    else if (format == qint32(DebitAccount::Format::iso) && !fitsControlSum(total))
        refused = Error{
            Error::Kind::iso20022, errorCode(ISO20022SerializationError::totalTooWide), {}, {}, {}};
    else
        return std::nullopt;
    const InstructionFileWriter::PaymentNamer nameOf;
    QStringList names;
    names.reserve(payments.size());
    for (const Payment *payment : payments)
        names.append(nameOf(*payment));
    refused.payment = names.join(u'\n');
    return refused;
}

} // namespace

InstructionFileWriter::InstructionFileWriter(std::shared_ptr<const IBANFormatsProvider> ibanFormats)
    : m_ibanFormats(ibanFormats ? std::move(ibanFormats)
                                : std::shared_ptr<const IBANFormatsProvider>(
                                      ExternalDataIBANFormatsProvider::shared()))
{}

platform::Expected<void, Error> InstructionFileWriter::write(PaymentInstruction &order,
                                                             const QString &path,
                                                             const PaymentVerdicts *verdicts) const
{
    if (!writesFiles(order))
        return platform::Unexpected(Error{Error::Kind::noFormat, 0, {}, {}, {}});
    // Every payment judged as the order step judges it, so that a file never holds one the
    // order step would refuse, and names the first it does. A verdict of the order step stands
    // in for the judgement only while nothing has changed since it was made.
    std::unique_ptr<PaymentCheckLookups> ownLookups;
    if (!verdicts)
        ownLookups = makeLookups();
    const PaymentCheckLookups &lookups = verdicts ? verdicts->lookups() : *ownLookups;
    // The writer names the country of a creditor stored without one as the checks found it.
    const PostalDirectoryAnswers::Scope postalDirectory(&lookups.postalDirectory());
    const DebitAccount *account = order.debitAccount();
    {
        const QList<Payment *> payments = order.payments();
        AddressLending addresses(payments);
        for (qsizetype i = 0; i < payments.size(); ++i) {
            Payment *payment = payments.at(i);
            if (verdicts && verdicts->vouchesFor(*payment, account))
                continue;
            addresses.reach(i);
            if (std::optional<Error> refused = refusal(*payment, lookups))
                return platform::Unexpected(std::move(*refused));
        }
    }
    if (std::optional<Error> refused = totalRefusal(order, account->rawFormat()))
        return platform::Unexpected(std::move(*refused));
    // The writers ask for the formats of the same few countries as the checks did.
    switch (account->rawFormat()) {
    case qint32(DebitAccount::Format::iso): {
        ISO20022Serialization::Environment environment;
        environment.ibanFormats = lookups.ibanFormats();
        // Judged just above by these rules and more, with nothing in between.
        environment.checksPayments = false;
        const ISO20022Serialization serialization(environment);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return platform::Unexpected(Error{Error::Kind::file, 0, file.errorString(), {}, {}});
        const auto plain = serialization.write(order, file);
        if (!plain) {
            file.cancelWriting();
            return platform::Unexpected(
                writerRefusal(Error::Kind::iso20022, errorCode(plain.error()),
                              refusedISO20022Payment(order, environment), m_ibanFormats));
        }
        if (!*plain) {
            file.cancelWriting();
            const auto data = serialization.data(order);
            if (!data)
                return platform::Unexpected(
                    writerRefusal(Error::Kind::iso20022, errorCode(data.error()),
                                  refusedISO20022Payment(order, environment), m_ibanFormats));
            return writeFile(*data, path);
        }
        if (!file.commit())
            return platform::Unexpected(Error{Error::Kind::file, 0, file.errorString(), {}, {}});
        return {};
    }
    case qint32(DebitAccount::Format::dta): {
        DTASerialization::Environment environment;
        environment.ibanFormats = lookups.ibanFormats();
        const auto text = DTASerialization(environment).serialize(order);
        if (!text)
            return platform::Unexpected(writerRefusal(Error::Kind::dta, errorCode(text.error()),
                                                      refusedDTAPayment(order, environment),
                                                      m_ibanFormats));
        return writeFile(text->toLatin1(), path);
    }
    }
    return platform::Unexpected(Error{Error::Kind::noFormat, 0, {}, {}, {}});
}

bool InstructionFileWriter::writesFiles(const PaymentInstruction &order)
{
    const DebitAccount *account = order.debitAccount();
    return account && (account->rawFormat() == qint32(DebitAccount::Format::iso) ||
                       account->rawFormat() == qint32(DebitAccount::Format::dta));
}

std::optional<Error> InstructionFileWriter::refusal(Payment &payment) const
{
    return refusal(payment, *makeLookups());
}

std::optional<Error> InstructionFileWriter::refusal(Payment &payment,
                                                    const PaymentCheckLookups &lookups) const
{
    // A payment stored without its creditor's country asks the postal directory as it is
    // judged: once a code for the run.
    const PostalDirectoryAnswers::Scope postalDirectory(&lookups.postalDirectory());
    if (platform::ObjectContext *context = payment.context()) {
        // Read as a model would load it, without building one: this runs for every payment of
        // an order.
        PaymentCheckValues values =
            PaymentCheckValues::loaded(PaymentViewModel::Value::forPayment(&payment), *context);
        values.lookups = &lookups;
        // The judge is asked below, to name the field it refuses.
        static const PaymentValidator::Errors checks = [] {
            PaymentValidator::Errors stored = PaymentValidator::storedChecks();
            stored.erase(PaymentValidator::Error::fileRefusal);
            return stored;
        }();
        const PaymentValidator::Errors failed =
            PaymentValidator::validate(values, checks, lookups.bankCheck(), lookups.ibanFormats());
        // The set is ordered as the checks are, so the first is the one the form shows first.
        if (!failed.empty()) {
            if (const auto refused = addressRefusal(*failed.begin(), payment))
                return Error{Error::Kind::orderability, 0, {}, paymentName(payment), *refused};
            if (const auto refused =
                    clearingNumberRefusal(*failed.begin(), payment, lookups.ibanFormats());
                refused && !PaymentValidator::clearingCodeMessage(values))
                return Error{Error::Kind::orderability, 0, {}, paymentName(payment), *refused};
            const PaymentValidator::Error first = *failed.begin();
            QString reason;
            if (first == PaymentValidator::Error::amountDecimals)
                reason = amountDecimalsReason(payment);
            if (first == PaymentValidator::Error::clearingNumber)
                reason = PaymentValidator::clearingCodeMessage(values).value_or(QString());
            // Saving it unchanged would not help: the user learns where the form takes the
            // country.
            if (first == PaymentValidator::Error::creditorCountry)
                reason = LocalizedStrings::lookup(
                    values.type == PaymentViewType::international
                        ? u"payments.export.reason.creditor_country_choose"_s
                        : u"payments.export.reason.creditor_country_before_postal_code"_s);
            return Error{Error::Kind::validation, int(first), reason, paymentName(payment), {}};
        }
    }
    if (auto refused = fileRefusal(payment, lookups.ibanFormats(), lookups.sepaArea()))
        return refused;
    if (const auto refused = dtaRecordRefusal(payment, lookups.ibanFormats()))
        return Error{Error::Kind::dta, errorCode(*refused), {}, paymentName(payment), {}};
    return std::nullopt;
}

std::unique_ptr<PaymentCheckLookups> InstructionFileWriter::makeLookups() const
{
    // A kind stored as SEPA is judged again for each payment: the area is read once.
    std::shared_ptr<const SEPAArea> area;
    if (platform::ObjectContext *masterData = masterDataViewContext();
        masterData && masterData->isOnContextThread()) {
        if (auto read = SEPAArea::read(*masterData))
            area = std::make_shared<const SEPAArea>(std::move(*read));
    }
    auto lookups = std::make_unique<PaymentCheckLookups>(m_ibanFormats, std::move(area));
    lookups->setBankLookUpLimit(m_bankLookUpLimit);
    return lookups;
}

QStringList InstructionFileWriter::shortenedAccountingTexts(const PaymentInstruction &order) const
{
    const DebitAccount *account = order.debitAccount();
    if (!account || account->rawFormat() != qint32(DebitAccount::Format::dta))
        return {};
    QStringList shortened;
    const PaymentNamer nameOf;
    for (const Payment *payment : order.payments()) {
        const auto record = DTASerialization::recordType(*payment, m_ibanFormats);
        if (!record)
            continue;
        const QString text = dtaAccountingText(*payment);
        const qsizetype width = dtaAccountingTextWidth(*record);
        if (text.size() > width)
            shortened.append(nameOf(*payment) + u": \u201C"_s + text.left(width) + u"\u201D"_s);
    }
    return shortened;
}

QString InstructionFileWriter::paymentName(const Payment &payment)
{
    return PaymentNamer()(payment);
}

InstructionFileWriter::PaymentNamer::PaymentNamer()
    : m_pattern(LocalizedStrings::lookup(u"payments.export.error.payment_name"_s))
{}

QString InstructionFileWriter::PaymentNamer::operator()(const Payment &payment) const
{
    const Address *creditor = payment.displayCreditorAddress();
    QString name = creditor ? creditor->name().value_or(QString()).trimmed() : QString();
    if (name.isEmpty())
        name = payment.creditorAccountID().value_or(QString());
    // Exact, so that an amount refused for its decimals is shown with them.
    const QString amount = exactCurrencyCodeAmountText(
        payment.amount().value_or(platform::Decimal(0)), payment.currency().value_or(QString()));
    return QString(m_pattern).replace(u"${CREDITOR}"_s, name).replace(u"${AMOUNT}"_s, amount);
}

} // namespace tarnwick
