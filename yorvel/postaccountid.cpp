/*
 * Parses, checks and formats postal account numbers. setString stores the text, has scan split it
 * into three parts and then tests the check digit over the nine-digit form; the resulting flag
 * decides whether string and the export methods use the parts or fall back. The setters of single
 * parts do not renew that flag, so only setString brings text, parts and validity into step.
 */
#include "postaccountid.h"

#include "checkdigits.h"
#include "stringadditions.h"

#include <platform/scanner.h>
#include <platform/text.h>

using namespace Qt::StringLiterals;
using tarnwick::platform::Unexpected;

namespace yorvel {

namespace {

// Compares with the ASCII range because QChar::isDigit would also accept the digits of other
// scripts. An empty text passes, so hasPostalShape tests the lengths of prefix and check digit
// itself.
bool isAsciiDigits(QStringView text)
{
    for (const QChar character : text) {
        if (character < u'0' || character > u'9')
            return false;
    }
    return true;
}

// "000162" gives "162"; a text of zeros alone gives an empty one.
QString withoutLeadingZeros(const QString &text)
{
    qsizetype zeros = 0;
    while (zeros < text.size() && text[zeros] == u'0')
        ++zeros;
    return text.mid(zeros);
}

struct Parts {
    QString prefix;
    QString mainNumber;
    QString checkNumber;
};

// Reads "prefix-main-check" the way the former edition did: white space and line breaks before
// each part skipped, the check digit taken as the run of digits after the second dash, anything
// after it ignored. The blanks a part may end in are dropped.
std::optional<Parts> scanParts(const QString &text)
{
    using tarnwick::platform::Scanner;
    Scanner scanner(text);
    const std::optional<QString> prefix = scanner.scanUpToString(u"-");
    if (!prefix || !scanner.scanString(u"-"))
        return std::nullopt;
    const std::optional<QString> mainNumber = scanner.scanUpToString(u"-");
    if (!mainNumber || !scanner.scanString(u"-"))
        return std::nullopt;
    // The whole run is taken, so "01-162-88" yields "88" and fails the one-digit test in
    // hasPostalShape instead of being cut to 8.
    const std::optional<QString> checkNumber =
        scanner.scanCharacters(Scanner::CharacterSet::decimalDigits());
    if (!checkNumber)
        return std::nullopt;
    return Parts{tarnwick::platform::trimWhiteSpaceAndLineBreaks(*prefix),
                 tarnwick::platform::trimWhiteSpaceAndLineBreaks(*mainNumber), *checkNumber};
}

bool hasPostalShape(const QString &prefix, const QString &mainNumber, const QString &checkNumber)
{
    return !prefix.isEmpty() && prefix.size() <= 2 && isAsciiDigits(prefix) &&
           withoutLeadingZeros(mainNumber).size() <= 6 && isAsciiDigits(mainNumber) &&
           checkNumber.size() == 1 && isAsciiDigits(checkNumber);
}

} // namespace

PostAccountId::PostAccountId()
{
    PostAccountId::setString(QString());
}

PostAccountId::PostAccountId(const QString &string)
{
    PostAccountId::setString(string);
}

tarnwick::platform::Expected<PostAccountId, PostAccountId::Error>
PostAccountId::accountIdWithScannedString(const QString &digits)
{
    if (digits.size() != 9 || !checkMod10(digits))
        return Unexpected(Error::InvalidAccountIdString);
    // "010001628" becomes "01-000162-8" and passes through setString like typed text.
    return PostAccountId(digits.left(2) + u'-' + digits.mid(2, 6) + u'-' + digits.mid(8));
}

std::unique_ptr<AccountId> PostAccountId::clone() const
{
    return std::make_unique<PostAccountId>(*this);
}

QString PostAccountId::className() const
{
    return u"PostAccountId"_s;
}

void PostAccountId::setString(const QString &string)
{
    // Must come first, since scan reads the stored text.
    AccountId::setString(string);
    if (isEmpty()) {
        m_prefix = m_mainNumber = m_checkNumber = QString();
        m_isValid = false;
        return;
    }
    // scan has to succeed before nineDigitForm is called, because it fills the parts that form is
    // built from.
    m_isValid = scan() && checkMod10(nineDigitForm());
}

QString PostAccountId::string() const
{
    return m_isValid ? displayForm() : storedString();
}

bool PostAccountId::isValid() const
{
    return m_isValid;
}

void PostAccountId::setMainNumber(const QString &mainNumber)
{
    m_mainNumber = withoutLeadingZeros(mainNumber);
}

// Changes the parts but not the validity flag. A failure clears them, so parts of an earlier text
// never remain.
bool PostAccountId::scan()
{
    std::optional<Parts> parts;
    if (isNotEmpty())
        parts = scanParts(storedString());
    if (!parts || !hasPostalShape(parts->prefix, parts->mainNumber, parts->checkNumber)) {
        m_prefix = m_mainNumber = m_checkNumber = QString();
        return false;
    }
    m_prefix = parts->prefix;
    setMainNumber(parts->mainNumber);
    m_checkNumber = parts->checkNumber;
    return true;
}

QString PostAccountId::dtaExportString() const
{
    // The flag can still be set after a setter has given a part another shape; nineDigitForm is
    // then empty and the zeros are exported.
    const QString digits = m_isValid ? nineDigitForm() : QString();
    return digits.isEmpty() ? u"000000000"_s : digits;
}

QString PostAccountId::ezagExportString() const
{
    // The qualified call bypasses virtual dispatch, so a subclass that overrides dtaExportString
    // does not change this export.
    return PostAccountId::dtaExportString();
}

QString PostAccountId::nineDigitForm() const
{
    if (!hasPostalShape(m_prefix, m_mainNumber, m_checkNumber))
        return QString();
    // The stored main number has lost its leading zeros, so they are filled in again: "1", "162"
    // and "8" give "010001628".
    return m_prefix.rightJustified(2, u'0') +
           withoutLeadingZeros(m_mainNumber).rightJustified(6, u'0') + m_checkNumber;
}

QString PostAccountId::displayForm() const
{
    return m_prefix + u'-' + m_mainNumber + u'-' + m_checkNumber;
}

QString describe(PostAccountId::Error error)
{
    switch (error) {
    case PostAccountId::Error::InvalidAccountIdString:
        return u"-initWithScannedString: Invalid account id string."_s;
    }
    return QString();
}

} // namespace yorvel
