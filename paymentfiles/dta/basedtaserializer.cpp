/*
 * Builds the parts that DTA payment records share: the opening 01 segment with its header, and the
 * account, reference, address and note texts. segment01 assembles fixed-width fields from left to
 * right and returns an error at the first value it finds missing or unfit, since a wrong width
 * would shift what follows. The header is filled from several small methods, some of which give
 * plain zeros or blanks here.
 */
#include "basedtaserializer.h"

#include "dtafields.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <rules/ibanvalidator.h>
#include <rules/paymenttext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = DTASerializationError;

// The field is three characters wide; anything else would move every field behind it.
bool isThreeLetterCurrency(const QString &currency)
{
    if (currency.size() != 3)
        return false;
    // Only ASCII letters pass; QChar's own letter test would also let accented ones through.
    for (const QChar c : currency) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return true;
}

constexpr qsizetype accountWidth = 24;
constexpr qsizetype longestForeignAccount = 16;

} // namespace

BaseDTASerializer::BaseDTASerializer(PaymentData paymentData)
    : m_paymentData(std::move(paymentData))
{}

BaseDTASerializer::~BaseDTASerializer() = default;

platform::Expected<QString, Error> BaseDTASerializer::segment01(int amountWidth,
                                                                DTAValueDate valueDate) const
{
    // A missing amount counts as zero here and is not an error in itself.
    const QString amount = dtaAmountText(payment().amount().value_or(platform::Decimal(0)));

    const auto headerText = header().serialize();
    if (!headerText)
        return platform::Unexpected(headerText.error());
    QString segment;
    segment.reserve(128);
    segment += u"01"_s + *headerText + u"XXXX "_s;
    // The number is padded to nine digits: 42 becomes 000000042.
    segment += u"ZW"_s + QString::asprintf("%09d", m_paymentData.number);

    const DebitAccount *account = payment().debitAccount();
    if (!account || !account->number())
        return platform::Unexpected(Error::debitAccountIncorrect);
    // Up to 16 characters, any account passes. A longer one must be a valid CH IBAN, whose 21
    // characters fit the 24 of the field; a 22-character German IBAN is therefore refused.
    const QString number = accountText(*account->number());
    // A foreign account cut to its field would be another account, or none.
    if (number.size() > longestForeignAccount && !ibanValidator({u"CH"_s}).isValid(number))
        return platform::Unexpected(Error::debitAccountIncorrect);
    segment += fittedText(number, accountWidth);

    const std::optional<QDateTime> executionDate = payment().executionDate();
    // The date is required even when the record leaves its six columns blank.
    if (!executionDate)
        return platform::Unexpected(Error::executionDateIncorrect);
    segment += valueDate == DTAValueDate::written ? dtaDateText(*executionDate) : u"      "_s;

    // The banks read the code in capitals, as the standard writes it.
    const QString currency = payment().currency().value_or(QString()).toUpper();
    if (!isThreeLetterCurrency(currency))
        return platform::Unexpected(Error::incorrectCurrency);
    // Checked before fitting, so that no digits are cut off an amount.
    if (amount.size() > amountWidth)
        return platform::Unexpected(Error::amountTooWide);
    // Amount and filler together take 26 characters: a width of 12 is followed by 14 blanks, so
    // the segment keeps its length whichever width is asked for.
    segment += currency + fittedText(amount, amountWidth) + fittedText(QString(), 26 - amountWidth);
    return segment;
}

bool BaseDTASerializer::isForeignCurrency() const
{
    // No currency, or an empty one, counts as not foreign; "CHF" and "chf" are treated alike.
    const std::optional<QString> currency = payment().currency();
    return currency && !currency->isEmpty() && currency->toLower() != u"chf"_s;
}

DTASerialization::Header BaseDTASerializer::header() const
{
    DTASerialization::Header made;
    made.processingDateString = processingDate();
    made.clearingID = beneficiaryClearing();
    made.exportDate = m_paymentData.exportDate;
    made.transactionType = transactionType();
    made.paymentType = paymentType();
    made.sequenceNumber = m_paymentData.number;
    // accountID keeps its default when there is no debit account or the account has no iid.
    if (const DebitAccount *account = payment().debitAccount()) {
        if (const std::optional<QString> clearing = account->iid())
            made.accountID = sanitizedPaymentText(*clearing);
    }
    return made;
}

QString BaseDTASerializer::paymentType() const
{
    return u"0"_s;
}

QString BaseDTASerializer::processingDate() const
{
    return u"000000"_s;
}

QString BaseDTASerializer::beneficiaryClearing() const
{
    return fittedText(QString(), 12);
}

IBANValidator BaseDTASerializer::ibanValidator(const QStringList &countries) const
{
    return IBANValidator(countries, m_paymentData.ibanFormats);
}

QString BaseDTASerializer::executionDateText() const
{
    // Unlike in segment01, a missing date gives six zeros here and not an error.
    const std::optional<QDateTime> executionDate = payment().executionDate();
    return executionDate ? dtaDateText(*executionDate) : u"000000"_s;
}

QString BaseDTASerializer::accountText(const QString &account) const
{
    QString text = account;
    text.remove(u' ');
    text = sanitizedPaymentText(text);
    // The banks read an IBAN in capitals, as pain.001 writes it; other accounts stay as typed.
    const QString capitals = text.toUpper();
    // Validity is tested on the capitals with spaces gone, so "ch93 0076 2011 6238 5295 7" comes
    // out as "CH9300762011623852957"; text that fails the test keeps its case.
    return ibanValidator({}).isValid(capitals) ? capitals : text;
}

QString BaseDTASerializer::referenceLine(DTARecordType type) const
{
    // A stored type that matches no PaymentKind gives an empty line.
    const std::optional<PaymentKind> kind = fromRawValue<PaymentKind>(payment().rawType());
    if (!kind)
        return {};
    // The last argument says whether a clearing ID is left after sanitizing; one that sanitizes to
    // nothing counts as absent.
    return dtaReferenceLine(
        type, *kind, payment().referenceNumber().value_or(QString()),
        !sanitizedPaymentText(payment().clearCreditorAgentID().value_or(QString())).isEmpty());
}

const Address *BaseDTASerializer::debitAddress() const
{
    const DebitAccount *account = payment().debitAccount();
    return account ? account->address() : nullptr;
}

QString BaseDTASerializer::debitAddressLines(DTABlankLine blankLine, qsizetype width) const
{
    // The address may be null, for want of an account or of an address on it, and is passed on as
    // it is.
    return dtaAddressLines(debitAddress(), blankLine, width);
}

QString BaseDTASerializer::accountingText(DTARecordType type) const
{
    // The one text a record shortens rather than refuses: it is the ordering party's own note,
    // not read by the bank. The form and the order step tell the user that it is shortened.
    return fittedText(dtaAccountingText(payment()), dtaAccountingTextWidth(type));
}

} // namespace tarnwick
