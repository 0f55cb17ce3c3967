#pragma once

#include <QString>

namespace yorvel {

/// One country of the ISO table with its currency.
struct IsoCodeRecord {
    QString countryCode;
    QString countryName;
    QString currencyCode;
    QString currencyName;

    friend bool operator==(const IsoCodeRecord &, const IsoCodeRecord &) = default;
};

} // namespace yorvel
