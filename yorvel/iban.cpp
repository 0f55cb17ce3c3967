/*
 * Ties an IBAN's validity to its check digits, recomputed from the stored text at each call and
 * never cached.
 */
#include "iban.h"

#include "checkdigits.h"

using namespace Qt::StringLiterals;

namespace yorvel {

IBAN::IBAN(const QString &string)
    : AccountId(string)
{}

std::unique_ptr<AccountId> IBAN::clone() const
{
    return std::make_unique<IBAN>(*this);
}

QString IBAN::className() const
{
    return u"IBAN"_s;
}

bool IBAN::isValid() const
{
    return checkIBAN(string()) == 0;
}

} // namespace yorvel
