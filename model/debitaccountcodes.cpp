/*
 * Turns stored numbers into typed codes, checking the range before each cast so that an unknown
 * number yields nullopt, not an unnamed enumerator.
 */
#include "debitaccountcodes.h"

namespace tarnwick {

std::optional<DebitAccountFormat> debitAccountFormat(qint64 raw)
{
    if (raw < 1 || raw > 2)
        return std::nullopt;
    return static_cast<DebitAccountFormat>(raw);
}

std::optional<DebitAccountDebitAdvice> debitAccountDebitAdvice(qint64 raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<DebitAccountDebitAdvice>(raw);
}

} // namespace tarnwick
