#include "accountid.h"

#include "checkdigits.h"
#include "localizedstrings.h"
#include "stringadditions.h"

using namespace Qt::StringLiterals;

namespace yorvel {

namespace {

bool isCapitalLetter(QChar character)
{
    return character >= u'A' && character <= u'Z';
}

} // namespace

AccountId::AccountId()
{
    ibanTest();
}

AccountId::AccountId(const QString &string)
    : m_string(string)
{
    ibanTest();
}

AccountId::~AccountId() = default;

std::unique_ptr<AccountId> AccountId::clone() const
{
    return std::make_unique<AccountId>(*this);
}

QString AccountId::className() const
{
    return u"AccountId"_s;
}

void AccountId::setString(const QString &string)
{
    m_string = string;
    ibanTest();
}

QString AccountId::string() const
{
    return m_string;
}

bool AccountId::isValid() const
{
    return true;
}

bool AccountId::isEmpty() const
{
    return yorvel::isEmpty(m_string);
}

bool AccountId::isNotEmpty() const
{
    return yorvel::isNotEmpty(m_string);
}

std::strong_ordering AccountId::compare(const AccountId &other) const
{
    return string().compare(other.string()) <=> 0;
}

bool AccountId::isEqualToAccountId(const AccountId &other) const
{
    return string() == other.string();
}

QString AccountId::dtaExportString() const
{
    return m_string;
}

QString AccountId::ezagExportString() const
{
    const QString text = string();
    return leftAlignedStringOfLength(text.size() < 28 ? text : text.left(27), 35);
}

std::optional<ClearingId> AccountId::clearingId() const
{
    if (!m_isSwissIBAN)
        return std::nullopt;
    return ClearingId(cleanString(m_string).mid(4, 5));
}

QString AccountId::countryCode() const
{
    const QString text = string();
    if (text.size() >= 2 && checkCountryCode(QStringView(text).left(2)))
        return text.left(2);
    return u""_s;
}

void AccountId::ibanTest()
{
    const QString cleaned = cleanString(m_string);
    m_maybeIBAN = m_isIBAN = m_isSwissIBAN = true;
    m_ibanError = m_swissIBANError = u""_s;

    if (cleaned.size() < 14 || cleaned.size() > 34) {
        m_maybeIBAN = m_maybeSwissIBAN = m_isIBAN = m_isSwissIBAN = false;
        return;
    }
    m_maybeIBAN = isCapitalLetter(cleaned[0]) && isCapitalLetter(cleaned[1]) &&
                  cleaned[2].isDigit() && cleaned[3].isDigit();
    if (!m_maybeIBAN) {
        m_maybeSwissIBAN = m_isIBAN = m_isSwissIBAN = false;
        return;
    }
    m_maybeSwissIBAN = cleaned.size() >= 20 && cleaned.size() <= 22;

    const QStringView country = QStringView(cleaned).left(2);
    const bool swiss = country == u"CH" || country == u"LI";
    const bool known = checkCountryCode(country);
    const bool sum = checkMod97(cleaned.mid(4) + cleaned.left(4));
    m_isSwissIBAN = swiss && cleaned.size() == 21 && sum;
    m_isIBAN = known && sum;

    if (!swiss)
        m_swissIBANError = localizedString(u"IBANInvalidCountry"_s);
    else if (!known)
        m_ibanError = localizedString(u"IBANInvalidCountry"_s);
    else if (cleaned.size() == 21 && !sum)
        m_ibanError = m_swissIBANError = localizedString(u"IBANChecksumError"_s);
    else if (cleaned.size() != 21)
        m_swissIBANError = localizedString(u"IBANWrongLength"_s);

    // A valid Swiss IBAN is kept the way payment files want it: capitals, no blanks or dashes.
    if (m_isIBAN && m_isSwissIBAN)
        m_string = cleaned;
}

} // namespace yorvel
