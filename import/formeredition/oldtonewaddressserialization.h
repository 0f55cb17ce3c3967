#pragma once

namespace yorvel {
class Address;
}

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Address;

/// Turns a former-edition address into an address of the document store. Every text is kept
/// whole; the second address line, which the new address has no field for, is not taken over
/// (the import names it in its report).
class OldToNewAddressSerialization {
public:
    explicit OldToNewAddressSerialization(platform::ObjectContext &context);

    /// A new address inserted into the context; never null.
    Address *convert(const yorvel::Address &old) const;

private:
    platform::ObjectContext &m_context;
};

} // namespace tarnwick
