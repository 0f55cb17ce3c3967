#include "swissiban.h"

#include "checkdigits.h"

using namespace Qt::StringLiterals;

namespace yorvel {

SwissIBAN::SwissIBAN(const QString &string)
    : IBAN(string)
{}

std::unique_ptr<AccountId> SwissIBAN::clone() const
{
    return std::make_unique<SwissIBAN>(*this);
}

QString SwissIBAN::className() const
{
    return u"SwissIBAN"_s;
}

bool SwissIBAN::isValid() const
{
    return checkSwissIBAN(string()) == 0;
}

// Read from the cleaned text: a valid number typed with blanks is stored cleaned only when the
// ISO table knows its country, and the parts must not depend on that.
std::optional<ClearingId> SwissIBAN::clearingId() const
{
    if (!isValid())
        return std::nullopt;
    return ClearingId(cleanString(string()).mid(4, 5));
}

std::optional<AccountId> SwissIBAN::accountId() const
{
    if (!isValid())
        return std::nullopt;
    return AccountId(cleanString(string()).mid(9, 12));
}

} // namespace yorvel
