#include "csvamount.h"

namespace tarnwick {

platform::Expected<platform::Decimal, CSVAmount::Error> CSVAmount::fromText(QStringView text)
{
    const auto amount = AmountReader::read(text);
    if (amount)
        return *amount;
    using Code = AmountReader::Error::Code;
    Error error{Error::Kind::notANumber, amount.error()};
    switch (amount.error().code) {
    case Code::twoReadings:
    case Code::misplacedSeparator:
        error.kind = Error::Kind::ambiguous;
        break;
    case Code::empty:
    case Code::invalidCharacter:
    case Code::noDigits:
    case Code::tooLarge:
        break;
    }
    return platform::Unexpected(error);
}

} // namespace tarnwick
