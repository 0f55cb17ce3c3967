#include "address.h"

#include "qzisocodes.h"
#include "textadditions.h"

#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

using namespace Qt::StringLiterals;

namespace yorvel {

namespace {

// A missing text shows as nothing in the derived forms.
QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

bool filled(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

bool equalTexts(const std::optional<QString> &left, const std::optional<QString> &right)
{
    return left && right && *left == *right;
}

std::any objectOrNothing(const std::optional<QString> &value)
{
    return value ? std::any(*value) : std::any();
}

} // namespace

Address::Address()
    : m_name(QString())
    , m_address1(QString())
    , m_address2(QString())
    , m_postCode(QString())
    , m_town(QString())
    , m_countryCode(QString())
{}

void Address::decode(tarnwick::platform::KeyedDecoder &decoder)
{
    m_name = stringWithoutControlCharacters(decoder.decodeString(u"Name"));
    m_address1 = stringWithoutControlCharacters(decoder.decodeString(u"Address1"));
    m_address2 = stringWithoutControlCharacters(decoder.decodeString(u"Address2"));
    m_postCode = stringWithoutControlCharacters(decoder.decodeString(u"PostCode"));
    m_town = stringWithoutControlCharacters(decoder.decodeString(u"Town"));
    m_countryCode = stringWithoutControlCharacters(decoder.decodeString(u"CountryCode"));
}

void Address::encode(tarnwick::platform::KeyedEncoder &encoder) const
{
    encoder.encodeObject(u"Name", objectOrNothing(m_name));
    encoder.encodeObject(u"Address1", objectOrNothing(m_address1));
    encoder.encodeObject(u"Address2", objectOrNothing(m_address2));
    encoder.encodeObject(u"PostCode", objectOrNothing(m_postCode));
    encoder.encodeObject(u"Town", objectOrNothing(m_town));
    encoder.encodeObject(u"CountryCode", objectOrNothing(m_countryCode));
}

bool Address::isValid() const
{
    return isNotEmpty(m_name) && isNotEmpty(m_town);
}

bool Address::isEqualToAddress(const Address &other) const
{
    return equalTexts(m_name, other.m_name) && equalTexts(m_address1, other.m_address1) &&
           equalTexts(m_address2, other.m_address2) && equalTexts(m_postCode, other.m_postCode) &&
           equalTexts(m_town, other.m_town) && equalTexts(m_countryCode, other.m_countryCode);
}

QString Address::postCodeAndTown() const
{
    QString result = text(m_postCode);
    if (filled(m_postCode))
        result += u' ';
    if (filled(m_town))
        result += *m_town;
    return result;
}

QString Address::countryPostCodeAndTown() const
{
    if (filled(m_countryCode))
        return u"%1-%2"_s.arg(*m_countryCode, postCodeAndTown());
    return postCodeAndTown();
}

QString Address::string() const
{
    return addressStringShort(false, true);
}

QString Address::fullAddress() const
{
    return addressStringShort(false, false);
}

QString Address::addressStringShort(bool shortForm, bool multiLine) const
{
    const QString separator = multiLine ? u"\n"_s : u", "_s;
    QString result = text(m_name);
    if (!shortForm) {
        if (filled(m_address1))
            result += separator + *m_address1;
        if (filled(m_address2))
            result += separator + *m_address2;
    }
    if (filled(m_postCode))
        result += separator + *m_postCode + u' ';
    if (filled(m_town)) {
        if (!filled(m_postCode))
            result += separator;
        result += *m_town;
    }
    if (filled(m_countryCode) && *m_countryCode != u"CH")
        result += separator + countryCodeToCountryName(*m_countryCode) + u' ';
    return result;
}

QString Address::searchString() const
{
    return QStringList{text(m_name),
                       text(m_address1),
                       text(m_address2),
                       text(m_postCode),
                       text(m_town),
                       text(m_countryCode),
                       countryCodeToCountryName(text(m_countryCode))}
        .join(u' ');
}

QString Address::ezagExportString() const
{
    return leftAlignedStringOfLength(text(m_name), qsizetype(35)) +
           leftAlignedStringOfLength(text(m_address1), qsizetype(35)) +
           leftAlignedStringOfLength(text(m_address2), qsizetype(35)) +
           leftAlignedStringOfLength(text(m_postCode), qsizetype(10)) +
           leftAlignedStringOfLength(text(m_town), qsizetype(25));
}

QString Address::description() const
{
    const auto shown = [](const std::optional<QString> &value) {
        return value.value_or(u"(null)"_s);
    };
    return u"<Address: 0x%1>\n   \tname:%2\n   \taddress1:%3\n   \taddress2:%4\n   \tpostCode "
           u"town:%5 %6\n   \tcountryCode:%7\n"_s.arg(
               QString::number(reinterpret_cast<quintptr>(this), 16), shown(m_name),
               shown(m_address1), shown(m_address2), shown(m_postCode), shown(m_town),
               shown(m_countryCode));
}

} // namespace yorvel
