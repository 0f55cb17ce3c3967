/*
 * Turns the stored fields of archived strings, arrays, dictionaries, dates, URLs, data and decimal
 * numbers into the values that the rest of the program uses. The class table maps a class name to
 * a factory here, which reads the fields by key from the decoder and returns the value in a
 * std::any. A factory that meets a bad field reports it through the decoder's fail and returns an
 * empty value. The conversions of decimals and dates stand apart in the detail namespace and go
 * both ways, so that what is written reads back.
 */
#include "foundationvalues.h"

#include "keyeddecoder.h"

#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace detail {

namespace {

// Wide enough for the eight 16-bit words of an archived mantissa, and for 10^38, which is below
// 2^128.
__extension__ using Mantissa = unsigned __int128;

constexpr int mantissaWords = 8;

Mantissa powerOfTen(int exponent)
{
    Mantissa value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// Builds the text from the last digit forward by remainders, with zero apart because the loop
// would give it no digits.
QString digitsOf(Mantissa value)
{
    if (value == 0)
        return u"0"_s;
    QString digits;
    while (value != 0) {
        digits.prepend(QChar(u'0' + static_cast<char16_t>(value % 10)));
        value /= 10;
    }
    return digits;
}

} // namespace

Expected<std::optional<Decimal>, KeyedArchive::Code> decimalFromParts(const DecimalParts &parts)
{
    // The mantissa may hold more bytes than the length calls for, and the rest is ignored; fewer
    // would make the loop below read past its end.
    if (parts.length < 0 || parts.length > mantissaWords || parts.exponent < -128 ||
        parts.exponent > 127 || parts.mantissa.size() < 2 * parts.length)
        return Unexpected(KeyedArchive::Code::badValue);
    // A negative number of length 0 is the mark for not-a-number. Length 0 without the sign is a
    // plain zero and goes on.
    if (parts.length == 0 && parts.negative)
        return std::optional<Decimal>();
    Mantissa mantissa = 0;
    // Goes from the most significant word down, each step shifting the earlier ones up by 16 bits.
    // With length 1, little-endian bytes D2 04 give 0x04D2, or 1234, and an exponent of -2 makes
    // the text 1234e-2, which is 12.34.
    for (int word = parts.length - 1; word >= 0; --word) {
        const auto first = static_cast<unsigned char>(parts.mantissa[2 * word]);
        const auto second = static_cast<unsigned char>(parts.mantissa[2 * word + 1]);
        const unsigned value = parts.littleEndian ? (second << 8 | first) : (first << 8 | second);
        mantissa = (mantissa << 16) | value;
    }
    if (mantissa >= powerOfTen(Decimal::maxDigits))
        return Unexpected(KeyedArchive::Code::badValue);
    const QString text = (parts.negative ? u"-"_s : QString()) + digitsOf(mantissa) + u'e' +
                         QString::number(parts.exponent);
    const auto value = Decimal::fromString(text);
    if (!value)
        return Unexpected(KeyedArchive::Code::badValue);
    return std::optional<Decimal>(*value);
}

// Relies on the text being plain digits with at most a sign and a point. From 12.50 it gets the
// exponent -2 and the digits 1250, then drops the last zero to reach 125 with exponent -1.
DecimalParts partsFromDecimal(const Decimal &value)
{
    QString text = value.toString();
    DecimalParts parts;
    parts.negative = text.startsWith(u'-');
    if (parts.negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        parts.exponent = -static_cast<int>(text.size() - point - 1);
        text.remove(point, 1);
    }
    while (text.startsWith(u'0'))
        text.remove(0, 1);
    // Moves trailing zeros into the exponent, so 1200 becomes 12 with exponent 2. It stops at 127,
    // the largest exponent that decimalFromParts accepts.
    while (text.endsWith(u'0') && parts.exponent < 127) {
        text.chop(1);
        ++parts.exponent;
    }
    Mantissa mantissa = 0;
    for (const QChar digit : std::as_const(text))
        mantissa = mantissa * 10 + static_cast<unsigned>(digit.unicode() - u'0');
    // A zero must lose its sign: its length stays 0, and with the sign set it would read back as
    // not-a-number.
    if (mantissa == 0) {
        parts.exponent = 0;
        parts.negative = false;
    }
    // The mantissa has all 16 bytes whatever the length, which ends as one past the highest word
    // that is not zero. The low byte goes first, to match the default of littleEndian.
    parts.mantissa = QByteArray(2 * mantissaWords, '\0');
    for (int word = 0; word < mantissaWords; ++word) {
        const auto bits = static_cast<unsigned>(mantissa >> (16 * word)) & 0xFFFFu;
        parts.mantissa[2 * word] = static_cast<char>(bits & 0xFF);
        parts.mantissa[2 * word + 1] = static_cast<char>(bits >> 8);
        if (bits != 0)
            parts.length = word + 1;
    }
    return parts;
}

// Not-a-number needs the isfinite test, since it would pass the comparison. The limit also keeps
// the milliseconds well inside 64 bits; 0 gives the start of 2001 in UTC.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds)
{
    // Ten thousand years either way is more than any date a payment carries.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 3.2e11)
        return std::nullopt;
    const auto milliseconds =
        static_cast<qint64>(std::llround((seconds + referenceDateOffset) * 1000));
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

double referenceSecondsFromDate(const QDateTime &date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

} // namespace detail

namespace {

std::any decodeString(KeyedDecoder &decoder)
{
    auto text = decoder.decodeString(u"NS.string");
    if (!text) {
        decoder.fail(KeyedArchive::Code::badValue);
        return {};
    }
    return *text;
}

std::any decodeArray(KeyedDecoder &decoder)
{
    return decoder.decodeObjectList(u"NS.objects");
}

std::any decodeDictionary(KeyedDecoder &decoder)
{
    const ArchivedArray keys = decoder.decodeObjectList(u"NS.keys");
    const ArchivedArray objects = decoder.decodeObjectList(u"NS.objects");
    // Keys and values are matched by position alone, so unequal counts leave no sound pairing.
    // Duplicate keys are all kept, as the result is a list of pairs.
    if (keys.size() != objects.size()) {
        decoder.fail(KeyedArchive::Code::badValue);
        return {};
    }
    ArchivedDictionary dictionary;
    dictionary.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        dictionary.emplace_back(keys[i], objects[i]);
    return dictionary;
}

std::any decodeDate(KeyedDecoder &decoder)
{
    const auto date = detail::dateFromReferenceSeconds(decoder.decodeDouble(u"NS.time"));
    if (!date) {
        decoder.fail(KeyedArchive::Code::badValue);
        return {};
    }
    return *date;
}

std::any decodeURL(KeyedDecoder &decoder)
{
    const std::optional<QUrl> base = decoder.decodeObjectOf<QUrl>(u"NS.base");
    const std::optional<QString> relative = decoder.decodeString(u"NS.relative");
    if (!relative) {
        decoder.fail(KeyedArchive::Code::badValue);
        return {};
    }
    const QUrl url(*relative);
    // A relative part is resolved against its base as a link on a page is: c against /a/b gives
    // /a/c. Without a base it stands alone.
    return base ? base->resolved(url) : url;
}

std::any decodeData(KeyedDecoder &decoder)
{
    return decoder.decodeBytes(u"NS.data");
}

std::any decodeDecimal(KeyedDecoder &decoder)
{
    detail::DecimalParts parts;
    const std::int64_t exponent = decoder.decodeInteger(u"NS.exponent");
    const std::int64_t length = decoder.decodeInteger(u"NS.length");
    // Checked while still 64 bits wide, because narrowing first could turn a huge number into one
    // that looks valid.
    if (exponent < -128 || exponent > 127 || length < 0 || length > 8) {
        decoder.fail(KeyedArchive::Code::badValue);
        return {};
    }
    parts.exponent = static_cast<int>(exponent);
    parts.length = static_cast<int>(length);
    parts.negative = decoder.decodeBool(u"NS.negative");
    // Words without a stated byte order are taken as little-endian, as are those marked 1; other
    // marks mean big-endian.
    parts.littleEndian =
        !decoder.containsValue(u"NS.mantissa.bo") || decoder.decodeInteger(u"NS.mantissa.bo") == 1;
    parts.mantissa = decoder.decodeBytes(u"NS.mantissa");
    const auto value = detail::decimalFromParts(parts);
    if (!value) {
        decoder.fail(value.error());
        return {};
    }
    // Not-a-number is no error: the value is simply empty, and fail is not called.
    if (!value->has_value())
        return {};
    return **value;
}

std::any acceptImage(KeyedDecoder &)
{
    // Icons are shown by nothing that reads these files; their parts name classes of their own,
    // which are therefore never looked at.
    return ArchivedImage{};
}

} // namespace

// Mutable classes share the factory of their plain form, since the decoded value is the same. A
// class name added again later replaces the factory set here.
KeyedClassTable &KeyedClassTable::addFoundationValues()
{
    add(u"NSString"_s, decodeString);
    add(u"NSMutableString"_s, decodeString);
    add(u"NSArray"_s, decodeArray);
    add(u"NSMutableArray"_s, decodeArray);
    add(u"NSDictionary"_s, decodeDictionary);
    add(u"NSMutableDictionary"_s, decodeDictionary);
    add(u"NSDate"_s, decodeDate);
    add(u"NSURL"_s, decodeURL);
    add(u"NSData"_s, decodeData);
    add(u"NSMutableData"_s, decodeData);
    add(u"NSDecimalNumber"_s, decodeDecimal);
    add(u"NSDecimalNumberPlaceholder"_s, decodeDecimal);
    add(u"NSImage"_s, acceptImage);
    return *this;
}

} // namespace tarnwick::platform
