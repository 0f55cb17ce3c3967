#include "dtaserialization.h"

#include "basedtaserializer.h"
#include "dta826serializer.h"
#include "dta827serializer.h"
#include "dta830serializer.h"
#include "dta836serializer.h"

#include "dtafields.h"

#include <model/basepayment.h>
#include <model/paymentinstruction.h>
#include <model/storedcodes.h>
#include <paymentfiles/addresslending.h>
#include <paymentfiles/paymentfilecheck.h>
#include <platform/clock.h>
#include <rules/ibanvalidator.h>
#include <rules/paymenttext.h>

#include <QList>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = DTASerializationError;
using Record = platform::Expected<std::unique_ptr<BaseDTASerializer>, Error>;

qint64 executionDateKey(const Payment *payment)
{
    const std::optional<QDateTime> date = payment->executionDate();
    return date ? date->toMSecsSinceEpoch() : 0;
}

// The is2 slip's message, for three lines of 35 characters; the record refuses a longer one.
QString slipMessage(const Payment &payment)
{
    return payment.message().value_or(QString());
}

// A TA 836 with the settings of a payment to an IBAN whose bank the IBAN names. A payment
// abroad keeps the charges the user chose; a domestic one, whose form offers no choice, shares
// them.
std::unique_ptr<BaseDTASerializer> ibanRecord(const DTASerialization::PaymentData &paymentData,
                                              PaymentKind kind)
{
    auto record = std::make_unique<DTA836Serializer>(paymentData);
    record->formCode = 1;
    const std::optional<ChargeBearer> chosen =
        fromRawValue<ChargeBearer>(paymentData.payment.rawChargeBearer());
    const bool abroad = kind == PaymentKind::foreign || kind == PaymentKind::foreignCurrency;
    record->bearer = abroad && chosen ? *chosen : ChargeBearer::shar;
    return record;
}

} // namespace

DTASerialization::DTASerialization(Environment environment)
    : m_environment(std::move(environment))
{}

QDateTime DTASerialization::currentTime()
{
    return platform::Clock::now();
}

platform::Expected<QString, Error> DTASerialization::serialize(PaymentInstruction &order) const
{
    // Each key is read once: a stored date costs a time-zone conversion on every read.
    std::vector<std::pair<qint64, Payment *>> keyed;
    for (Payment *payment : order.payments())
        keyed.emplace_back(executionDateKey(payment), payment);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Payment *> payments;
    payments.reserve(qsizetype(keyed.size()));
    for (const auto &entry : keyed)
        payments.append(entry.second);

    std::optional<QDateTime> exportDate = order.creationDate();
    if (!exportDate) {
        exportDate = m_environment.now();
        order.setCreationDate(exportDate);
    }
    if (payments.size() > maximumPayments)
        return platform::Unexpected(Error::tooManyPayments);

    QString text;
    text.reserve((payments.size() * 5 + 1) * 128);
    platform::Decimal total;
    int number = 0;
    // Each record reads its payment's addresses once: lent, they stay no objects of the document.
    AddressLending addresses(payments);
    for (const Payment *payment : std::as_const(payments)) {
        addresses.reach(number);
        ++number;
        const auto record =
            makeRecord(PaymentData{*payment, *exportDate, number, m_environment.ibanFormats});
        if (!record)
            return platform::Unexpected(record.error());
        const auto recordText = (*record)->serialize();
        if (!recordText)
            return platform::Unexpected(recordText.error());
        // A payment the banks would refuse, or whose file would say something else than was
        // entered, never gets this far in the program; one stored before, or changed since,
        // stops the file here, after what the record itself refuses has been named.
        if (PaymentFileCheck::check(*payment, m_environment.ibanFormats))
            return platform::Unexpected(Error::paymentInvalid);
        text += *recordText;
        total += payment->amount().value_or(platform::Decimal(0));
    }
    // The bank adds the records up and compares: a total cut to its field would be another sum.
    if (!DTATotalRecord::fits(total))
        return platform::Unexpected(Error::totalTooWide);
    text += DTATotalRecord{total, *exportDate, number + 1}.serialize();
    return text;
}

platform::Expected<DTARecordType, Error>
DTASerialization::recordType(const Payment &payment,
                             const std::shared_ptr<const IBANFormatsProvider> &ibanFormats)
{
    const std::optional<PaymentKind> kind = fromRawValue<PaymentKind>(payment.rawType());
    if (!kind)
        return platform::Unexpected(Error::incorrectType);
    return dtaRecordType(
        *kind, payment.currency().value_or(QString()),
        [&] {
            return IBANValidator({}, ibanFormats)
                .isValid(payment.creditorAccountID().value_or(QString()));
        },
        payment.isCreditorAgentAddressNotNil());
}

Record DTASerialization::makeRecord(const PaymentData &paymentData)
{
    const Payment &payment = paymentData.payment;
    const auto type = recordType(payment, paymentData.ibanFormats);
    if (!type)
        return platform::Unexpected(type.error());
    // A known kind, or the record type would have failed.
    const PaymentKind kind = *fromRawValue<PaymentKind>(payment.rawType());
    // Written without its QR reference, a QR bill's payment would reach a QR-IBAN with nothing
    // the creditor's bank could book it by.
    if (!dtaCarriesReference(kind, payment.creditorAccountID().value_or(QString()),
                             payment.referenceNumber().value_or(QString())))
        return platform::Unexpected(Error::qrReference);

    switch (*type) {
    case DTARecordType::ta826:
        return std::make_unique<DTA826Serializer>(paymentData);
    case DTARecordType::ta827:
        if (kind == PaymentKind::is1)
            return std::make_unique<DTA827PzSerializer>(paymentData);
        return std::make_unique<DTA827BzSerializer>(paymentData);
    case DTARecordType::ta830: {
        auto record = std::make_unique<DTA830Serializer>(paymentData);
        // Slips in another currency go to the postal bank, an orange one with its reference as
        // the message.
        if (kind == PaymentKind::isr) {
            const auto reference = dtaESRReference(payment);
            if (!reference)
                return platform::Unexpected(reference.error());
            record->message = *reference;
        }
        record->isPostFinanceAddress = kind == PaymentKind::isr || kind == PaymentKind::is1;
        return record;
    }
    case DTARecordType::ta836:
        if (kind == PaymentKind::is2) {
            auto record = std::make_unique<DTA836Serializer>(paymentData);
            record->bearer = ChargeBearer::shar;
            record->isBIC = false;
            record->formCode = 1;
            record->message = slipMessage(payment);
            return record;
        }
        if (kind == PaymentKind::foreignSEPA)
            return std::make_unique<DTA836Serializer>(paymentData);
        return ibanRecord(paymentData, kind);
    }
    return platform::Unexpected(Error::incorrectType);
}

platform::Expected<QString, Error> DTASerialization::Header::serialize() const
{
    QString clearing;
    if (transactionType == u"890"_s) {
        clearing = fittedText(QString(), 7);
    } else {
        if (!accountID)
            return platform::Unexpected(Error::debitAccountIncorrect);
        clearing = fittedText(*accountID, 7);
    }
    return processingDateString + clearingID + u"00000"_s + dtaDateText(exportDate) + clearing +
           u"XXXX "_s + QString::asprintf("%05d", sequenceNumber) + transactionType + paymentType +
           u"0"_s;
}

bool DTATotalRecord::fits(const platform::Decimal &total)
{
    return dtaAmountText(total).size() <= amountWidth;
}

QString DTATotalRecord::serialize() const
{
    DTASerialization::Header header;
    header.processingDateString = u"000000"_s;
    header.clearingID = fittedText(QString(), 12);
    header.exportDate = exportDate;
    header.transactionType = u"890"_s;
    header.paymentType = u"0"_s;
    header.sequenceNumber = sequenceNumber;
    // The total record names no ordering party's bank, so its header cannot fail.
    return u"01"_s + header.serialize().value_or(QString()) +
           fittedText(dtaAmountText(amount), amountWidth) + fittedText(QString(), 59);
}

} // namespace tarnwick
