#include "dtafields.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/storedcodes.h>
#include <rules/paymenttext.h>
#include <rules/postaccountnumbervalidator.h>

#include <QCalendar>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr qsizetype esrReferenceWidth = 27;

bool isFiveDigits(const QString &text)
{
    if (text.size() != 5)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString nineZeros()
{
    return u"000000000"_s;
}

} // namespace

QString fittedText(const QString &text, qsizetype width)
{
    if (text.size() >= width)
        return text.left(width);
    return text.leftJustified(width, u' ');
}

QString dtaAmountText(const platform::Decimal &amount)
{
    QString text = amount.toFixed(2, platform::Decimal::Rounding::HalfEven);
    // The record's number pattern has no mandatory integer digit, so a lone zero before the
    // point is not written; the banks have read it so for as long as these files exist.
    const qsizetype point = text.indexOf(u'.');
    const qsizetype integerStart = text.startsWith(u'-') ? 1 : 0;
    if (point == integerStart + 1 && text.at(integerStart) == u'0')
        text.remove(integerStart, 1);
    text.replace(u'.', u',');
    return text.isEmpty() ? u"0"_s : text;
}

QString dtaDateText(const QDateTime &moment)
{
    // The bank reads Gregorian years whatever calendar the user's locale prefers.
    const QDate date = moment.toLocalTime().date();
    const QCalendar::YearMonthDay parts =
        QCalendar(QCalendar::System::Gregorian).partsFromDate(date);
    const int year = ((parts.year % 100) + 100) % 100;
    return QString::asprintf("%02d%02d%02d", year, parts.month, parts.day);
}

QString dtaAddressLines(const Address *address, DTABlankLine blankLine, qsizetype width)
{
    const DTAAddressTexts texts = dtaAddressTexts(address);
    QString lines = fittedText(texts.name, width) + fittedText(texts.street, width);
    if (blankLine == DTABlankLine::included)
        lines += fittedText(QString(), width);
    return lines + fittedText(texts.town, width);
}

bool dtaAddressFits(const Address *address, qsizetype width)
{
    const DTAAddressTexts texts = dtaAddressTexts(address);
    return texts.name.size() <= width && texts.street.size() <= width && texts.town.size() <= width;
}

platform::Expected<QString, DTASerializationError> dtaESRReference(const Payment &payment)
{
    QString participant = payment.clearCreditorAccountID().value_or(QString());
    const QString agentAccount = payment.clearCreditorAgentAccountID().value_or(QString());
    if (payment.rawType() == rawValue(PaymentKind::isr) && !agentAccount.isEmpty())
        participant = agentAccount;

    // References are stored grouped in blocks for reading; the field holds the bare digits, the
    // same that pain.001 writes.
    const QString reference =
        isrReferenceDigits(participant, payment.referenceNumber().value_or(QString()));
    // A longer reference would push every field behind it out of place, and a cut one would
    // credit the wrong invoice.
    if (reference.size() > esrReferenceWidth)
        return platform::Unexpected(DTASerializationError::incorrectReference);
    return fittedText(reference, esrReferenceWidth);
}

QString dtaPostAccountNumber(const QString &account)
{
    if (isFiveDigits(account))
        return isModulo10RecursiveValid(account) ? u"0000"_s + account : nineZeros();
    const QString written = formatPostAccountNumber(account);
    const PostAccountNumberValidator validator;
    if (!validator.isValid(written))
        return nineZeros();
    return validator.normalize(written).value_or(nineZeros());
}

std::optional<QString> dtaExactPostAccountNumber(const QString &account)
{
    const QString digits = dtaPostAccountNumber(account);
    if (digits == nineZeros())
        return std::nullopt;
    return digits;
}

QString dtaMessageLines(const QString &message, int lineCount, qsizetype width)
{
    const QStringList lines = dtaWrappedMessageLines(message, width);
    QString text;
    text.reserve(lineCount * width);
    for (int i = 0; i < lineCount; ++i)
        text += fittedText(i < lines.size() ? lines.at(i) : QString(), width);
    return text;
}

bool dtaMessageFits(const QString &message, int lineCount, qsizetype width)
{
    return dtaMessageFits(message, DTAMessageShape{lineCount, width});
}

QString dtaAccountingText(const Payment &payment)
{
    return sanitizedPaymentText(payment.relativeAccountingText());
}

} // namespace tarnwick
