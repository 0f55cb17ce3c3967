#pragma once

#include <QtGlobal>

namespace tarnwick {

/// The longest texts an address may have where it is written out, in characters; whoever holds
/// none cuts nothing.
struct AddressLimitations {
    qsizetype name = 0;
    qsizetype address = 0;
    qsizetype buildingNumber = 0;
    qsizetype postalCode = 0;
    qsizetype city = 0;

    friend bool operator==(const AddressLimitations &, const AddressLimitations &) = default;
};

} // namespace tarnwick
