#pragma once

#include "zrbpaymentkeys.h"

#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Address;

/// Makes the addresses of a ZRB payment record from the columns a slot set names.
class ZRBAddressSerialization {
public:
    /// Which column fills each part of the address; none leaves the part out.
    struct AddressKeys {
        std::optional<ZRBPaymentKeys> name;
        std::optional<ZRBPaymentKeys> street1;
        std::optional<ZRBPaymentKeys> street2;
        std::optional<ZRBPaymentKeys> city;
        std::optional<ZRBPaymentKeys> zip;
        std::optional<ZRBPaymentKeys> country;

        static AddressKeys recipient(bool withCountry);
        static AddressKeys bank(bool withCountry);
        static AddressKeys recipientNameOnly();
        static AddressKeys bankNameOnly();
    };

    explicit ZRBAddressSerialization(platform::ObjectContext &context);

    Address *makeAddress(const CBFReader::Row &row, const AddressKeys &keys);

private:
    platform::ObjectContext &m_context;
};

} // namespace tarnwick
