#pragma once

#include <cstdint>
#include <optional>

namespace yorvel {
class Payment;
}

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Payment;

/// Turns a payment of a former-edition document into a payment of the document store.
class OldToNewPaymentSerialization {
public:
    /// The former class of a payment, its kind and its form; -1 stands for none.
    struct Types {
        std::int32_t legacyType = 0;
        std::int32_t type = -1;
        std::int32_t viewType = -1;
    };

    explicit OldToNewPaymentSerialization(platform::ObjectContext &context);

    /// A new payment inserted into the context, marked done when its checks pass; nothing is
    /// saved.
    Payment *convert(const yorvel::Payment &old) const;

    /// The legacy type, kind and form of `old` once `payment` holds its creditor side.
    static Types types(const yorvel::Payment &old, const Payment &payment,
                       platform::ObjectContext *masterData);

private:
    platform::ObjectContext &m_context;
};

} // namespace tarnwick
