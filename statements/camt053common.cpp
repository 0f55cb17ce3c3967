/*
 * Turns the small values that recur throughout a statement (credit or debit marks, amounts, dates
 * and codes) from element text into typed values. The readers are driven by start and end calls: a
 * depth counter tells a reader's own element from one of the same name nested in it, and the text
 * is kept when the outermost one ends. makeElement then builds the value from what was kept, while
 * takeElement may move it out instead. The amount reader remembers its last currency and the date
 * reader its last result, because neighbouring records tend to repeat them.
 */
#include "camt053common.h"

#include <QHashFunctions>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace tarnwick {

std::optional<CreditDebitType> creditDebitTypeFromRawValue(QStringView rawValue)
{
    if (rawValue == u"CRDT")
        return CreditDebitType::credit;
    if (rawValue == u"DBIT")
        return CreditDebitType::debit;
    return std::nullopt;
}

QString rawValue(CreditDebitType type)
{
    switch (type) {
    case CreditDebitType::credit:
        return u"CRDT"_s;
    case CreditDebitType::debit:
        return u"DBIT"_s;
    }
    return {};
}

size_t qHash(CreditDebitType type, size_t seed)
{
    // Equal marks give equal hashes because the hash is that of their text. The argument is a
    // QString, so this call goes to Qt's overload and does not recurse.
    return qHash(rawValue(type), seed);
}

Camt053AmountDeserializer::Camt053AmountDeserializer()
    : m_key(u"Amt"_s)
{}

Camt053AmountDeserializer::Camt053AmountDeserializer(QString key)
    : m_key(std::move(key))
{}

std::optional<QString> Camt053AmountDeserializer::currencyText(const char *utf8)
{
    if (!utf8)
        return std::nullopt;
    // Nearly every amount of a statement is in the currency of the one before it: that string
    // is shared rather than a new one allocated. Only ASCII is compared (currencies are three
    // capital letters); anything else is made as the attribute's value always was.
    qsizetype length = 0;
    for (; utf8[length]; ++length) {
        const auto byte = static_cast<unsigned char>(utf8[length]);
        if (byte >= 0x80 || length >= m_lastCurrency.size() ||
            m_lastCurrency[length].unicode() != byte) {
            break;
        }
    }
    // All three conditions are needed. With "EUR" remembered, "EU" stops at length 2 and fails the
    // size test, while "EURO" stops at 3 with a character still to come; both are then made anew.
    // An empty value never matches.
    if (length > 0 && length == m_lastCurrency.size() && !utf8[length])
        return m_lastCurrency;
    QString currency = QString::fromUtf8(utf8);
    m_lastCurrency = currency;
    return currency;
}

Camt053Amount Camt053AmountDeserializer::makeElement() const
{
    return {m_numberString.value_or(QString()), m_currency.value_or(QString())};
}

// Moves the strings out. The optionals stay engaged around moved-from strings, so the amount is to
// be taken once per read; makeElement can be called repeatedly.
Camt053Amount Camt053AmountDeserializer::takeElement()
{
    return {std::move(m_numberString).value_or(QString()),
            std::move(m_currency).value_or(QString())};
}

bool Camt053AmountDeserializer::didStartElement(QStringView name, const XMLAttributes &attributes)
{
    if (!detail::sameXMLName(name, elementKey()))
        return false;
    detail::XMLDepth::increment(m_depthCounter);
    // Only the outermost element supplies the currency; a nested one of the same name just deepens
    // the count. Without the attribute the currency is none, which replaces any earlier one.
    if (m_depthCounter == 1) {
        m_currency = currencyText(attributes.utf8Value(u"Ccy"));
        if (m_currency)
            chargeText(m_currency->size());
    }
    return true;
}

bool Camt053AmountDeserializer::didEndElement(QStringView name, QStringView text)
{
    if (!detail::sameXMLName(name, elementKey()))
        return false;
    // Depth 1 means that the outermost element is closing: the counter gets the finished mark and
    // true reports a complete amount. A nested end only steps back one level and returns false.
    if (m_depthCounter == 1) {
        m_depthCounter = finishedMark;
        m_numberString = keptText(text);
        chargeText(text.size());
        return true;
    }
    detail::XMLDepth::decrement(m_depthCounter);
    return false;
}

Camt053CreditDebitType::Camt053CreditDebitType()
    : m_string(u"CdtDbtInd"_s)
{}

std::optional<CreditDebitType> Camt053CreditDebitType::makeElement() const
{
    return creditDebitTypeFromRawValue(m_string.element());
}

bool Camt053CreditDebitType::didStartElement(QStringView name, const XMLAttributes &attributes)
{
    Q_UNUSED(attributes);
    if (!detail::sameXMLName(name, m_string.elementKey()))
        return false;
    // The depth belongs to the inner text reader, so it is copied out, raised and written back.
    // didEndLeafElement below relies on that count to recognise the matching end.
    std::int64_t depth = m_string.depthCounter();
    detail::XMLDepth::increment(depth);
    m_string.setDepthCounter(depth);
    return true;
}

bool Camt053CreditDebitType::didEndElement(QStringView name, QStringView text)
{
    const bool finished = m_string.didEndLeafElement(name, text);
    if (finished) {
        m_string.setElement(keptText(text));
        chargeText(text.size());
    }
    return finished;
}

Camt053DateDeserializer::Camt053DateDeserializer(QString key)
    : m_key(std::move(key))
    , m_date(u"Dt"_s)
    , m_dateTime(u"DtTm"_s)
{}

namespace {

/// The number written by `count` ASCII digits at `at`, or -1.
int digits(QStringView text, qsizetype at, qsizetype count)
{
    // The caller must make sure that `at + count` lies within the text, as nothing is checked
    // here. Signs and spaces are not digits, so "+1" gives -1 rather than 1.
    int value = 0;
    for (qsizetype index = at; index < at + count; ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

/// "YYYY-MM-DD" as nearly every statement writes it, or an invalid date for anything else.
QDate plainDate(QStringView text)
{
    // Only the first ten characters are looked at, so callers pass exactly ten. The digits may
    // still name no real day: "2024-02-30" gets through to QDate, which makes it invalid, and
    // callers must test for that.
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year <= 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day);
}

/// "YYYY-MM-DDThh:mm:ss" with up to three digits of fraction and "Z", "+hh:mm" or nothing after
/// it, which is nearly every time a statement writes; read exactly as Qt's own ISO reading
/// would read them, and far cheaper. Anything else, or any part out of range, gives none, and
/// the caller asks Qt.
std::optional<QDateTime> plainDateTime(QStringView text)
{
    // Nineteen characters cover every fixed position read below, so the digit reads stay inside
    // the text.
    if (text.size() < 19 || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const QDate date = plainDate(text.first(10));
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59) {
        return std::nullopt;
    }
    qsizetype at = 19;
    int millisecond = 0;
    if (at < text.size() && text[at] == u'.') {
        qsizetype count = 0;
        // Counting runs on to a fourth digit so that a longer fraction can be told from one of
        // exactly three and left to Qt.
        while (at + 1 + count < text.size() && count < 4 && text[at + 1 + count].isDigit())
            ++count;
        if (count < 1 || count > 3)
            return std::nullopt;
        millisecond = digits(text, at + 1, count);
        // Scales the fraction to milliseconds: ".5" is read as 5 and becomes 50, then 500, while
        // ".123" needs no step.
        for (qsizetype scale = count; scale < 3; ++scale)
            millisecond *= 10;
        at += 1 + count;
    }
    const QTime time(hour, minute, second, millisecond);
    const qsizetype rest = text.size() - at;
    if (rest == 0)
        return QDateTime(date, time, Qt::LocalTime);
    if (rest == 1 && (text[at] == u'Z' || text[at] == u'z'))
        return QDateTime(date, time, Qt::UTC);
    // An offset is exactly six characters: the sign, two digits, a colon and two digits. Other
    // forms, such as one without the colon, go to Qt.
    if (rest != 6 || (text[at] != u'+' && text[at] != u'-') || text[at + 3] != u':')
        return std::nullopt;
    const int offsetHours = digits(text, at + 1, 2);
    const int offsetMinutes = digits(text, at + 4, 2);
    if (offsetHours < 0 || offsetHours > 14 || offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600 seconds.
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (text[at] == u'-' ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

} // namespace

std::optional<QDateTime> Camt053DateDeserializer::dateFromISODate(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Qt reads the day from the first ten characters, so a time-zone suffix that ISODate allows
    // ("2011-11-30+01:00") reads as that day too.
    QDate date = text.size() == 10 ? plainDate(text) : QDate();
    // Reached with an invalid date either because the text is not ten characters long or because
    // the quick reading failed; Qt has the last word in both cases.
    if (!date.isValid())
        date = QDate::fromString(text.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // Made once: making the zone costs more than the rest of the date.
    static const QTimeZone utc = QTimeZone::utc();
    return QDateTime(date, QTime(0, 0), utc);
}

std::optional<QDateTime> Camt053DateDeserializer::dateFromISODateTime(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // What the quick reading declines falls through to Qt, such as "24:00:00", whose hour is above
    // 23, or a fraction of more than three digits.
    if (auto plain = plainDateTime(text))
        return plain;
    const QDateTime dateTime = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!dateTime.isValid())
        return std::nullopt;
    return dateTime;
}

std::optional<QDateTime> Camt053DateDeserializer::makeElement() const
{
    const QString &dateTimeText = m_dateTime.element();
    const QString &dateText = m_date.element();
    // Both texts must match, since the result may come from either. The remembered values are
    // changed inside a const method, so one reader must not make elements on two threads at once.
    if (m_hasLast && dateTimeText == m_lastDateTime && dateText == m_lastDate)
        return m_lastValue;
    // "Dt" is consulted only when "DtTm" is empty or does not read, so a malformed time still
    // leaves the day if both are given.
    std::optional<QDateTime> value = dateFromISODateTime(dateTimeText);
    if (!value)
        value = dateFromISODate(dateText);
    // A result of none is remembered as well, so a repeated unreadable text is not parsed again.
    m_lastDateTime = dateTimeText;
    m_lastDate = dateText;
    m_lastValue = value;
    m_hasLast = true;
    return value;
}

Camt053CodeOrProprietaryDeserializer::Camt053CodeOrProprietaryDeserializer()
    : Camt053CodeOrProprietaryDeserializer(u"CdOrPrtry"_s)
{}

Camt053CodeOrProprietaryDeserializer::Camt053CodeOrProprietaryDeserializer(QString key)
    : m_key(std::move(key))
    , m_code(u"Cd"_s)
    , m_proprietary(u"Prtry"_s)
{}

bool Camt053CodeOrProprietaryDeserializer::didEndElement(QStringView name, QStringView text)
{
    // The base class must handle the end first, as it decides whether this was the reader's own
    // outermost element. The text kept afterwards serves as the code only if "Cd" turns out empty;
    // an empty text leaves what is kept untouched.
    const bool finished = XMLBasePartDeserializer::didEndElement(name, text);
    if (finished && !text.isEmpty()) {
        m_text = keptText(text);
        chargeText(text.size());
    }
    return finished;
}

Camt053TypeDeserializer::Camt053TypeDeserializer()
    : m_issuer(u"Issr"_s)
{}

} // namespace tarnwick
