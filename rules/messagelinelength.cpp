#include "messagelinelength.h"

namespace tarnwick {

int maxMessageLineLength(PaymentViewType type, std::optional<DebitAccountFormat> format)
{
    const bool iso20022 = format == DebitAccountFormat::iso;
    switch (type) {
    case PaymentViewType::red:
        return iso20022 ? 34 : 28;
    case PaymentViewType::national:
        return 34;
    case PaymentViewType::international:
        return iso20022 ? 34 : 30;
    case PaymentViewType::orange:
    case PaymentViewType::internationalCash:
    case PaymentViewType::qr:
        break;
    }
    return -1;
}

} // namespace tarnwick
