/*
 * Sorts a number text on entry into a five-digit short number or a long one, checks it, and keeps
 * the outcome for the later text and export calls. The short flag is set in setString(), which
 * also sets the validity; both constructors and, through them, accountIdWithScannedString() pass
 * through it.
 */
#include "esraccountid.h"

#include "checkdigits.h"

using namespace Qt::StringLiterals;
using tarnwick::platform::Unexpected;

namespace yorvel {

namespace {

bool isFiveAsciiDigits(const QString &text)
{
    if (text.size() != 5)
        return false;
    for (const QChar character : text) {
        if (character < u'0' || character > u'9')
            return false;
    }
    return true;
}

} // namespace

ESRAccountId::ESRAccountId()
{
    ESRAccountId::setString(QString());
}

ESRAccountId::ESRAccountId(const QString &string)
{
    ESRAccountId::setString(string);
}

tarnwick::platform::Expected<ESRAccountId, PostAccountId::Error>
ESRAccountId::accountIdWithScannedString(const QString &digits)
{
    if ((digits.size() != 9 && digits.size() != 5) || !checkMod10(digits))
        return Unexpected(Error::InvalidAccountIdString);
    if (digits.size() == 5)
        return ESRAccountId(digits);
    // Scanned digits carry no hyphens, so they are put in here: "123456789" is split as
    // "12-345678-9".
    return ESRAccountId(digits.left(2) + u'-' + digits.mid(2, 6) + u'-' + digits.mid(8));
}

std::unique_ptr<AccountId> ESRAccountId::clone() const
{
    return std::make_unique<ESRAccountId>(*this);
}

QString ESRAccountId::className() const
{
    return u"ESRAccountId"_s;
}

void ESRAccountId::setString(const QString &string)
{
    // The base must store the text first, since the checks below read storedString().
    PostAccountId::setString(string);
    m_isShortId = isFiveAsciiDigits(storedString());
    if (m_isShortId)
        setValid(checkMod10(storedString()));
    else
        setValid(scan() && checkMod10(nineDigitForm()));
}

QString ESRAccountId::string() const
{
    return m_isShortId || !isValid() ? storedString() : displayForm();
}

QString ESRAccountId::dtaExportString() const
{
    // Pads to nine characters: a valid "12345" would give "000012345".
    if (isValid() && m_isShortId)
        return u"0000"_s + storedString();
    if (isValid())
        return nineDigitForm();
    return u"000000000"_s;
}

QString ESRAccountId::ezagExportString() const
{
    return ESRAccountId::dtaExportString();
}

} // namespace yorvel
