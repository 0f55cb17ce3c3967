#pragma once

#include <model/addresslimitations.h>

#include <optional>

namespace yorvel {
class Address;
}

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Address;

/// Turns a former-edition address into an address of the document store.
class OldToNewAddressSerialization {
public:
    explicit OldToNewAddressSerialization(platform::ObjectContext &context,
                                          std::optional<AddressLimitations> limitations = {});

    /// A new address inserted into the context; never null.
    Address *convert(const yorvel::Address &old) const;

private:
    platform::ObjectContext &m_context;
    std::optional<AddressLimitations> m_limitations;
};

} // namespace tarnwick
