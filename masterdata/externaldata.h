#pragma once

#include <model/storedcodes.h>

#include <QString>

#include <array>
#include <cstdint>

namespace tarnwick {

// `ExternalData`, the eight sets, is the stored code of the models; loops over all of them
// follow this order.
inline constexpr std::array<ExternalData, 8> allExternalData = {
    ExternalData::bankMasterData, ExternalData::postalCodes,   ExternalData::payments,
    ExternalData::sepaBanks,      ExternalData::sepaCountries, ExternalData::ibanFormats,
    ExternalData::holidays,       ExternalData::configuration,
};

/// The code that tells the sets' bookkeeping rows apart. Stored rows depend on these values,
/// which do not follow the order of the kinds.
std::int32_t datesType(ExternalData kind);
/// The kind's member in the server's list "files.json".
QString listKey(ExternalData kind);
/// The Boolean user default that says whether the set is fetched from the server.
QString downloadSwitchKey(ExternalData kind);
/// The store entity whose rows an update of the set replaces.
QString entityName(ExternalData kind);

/// The progress of one set's update, as windows show it.
struct ExternalDataStatus {
    enum class Phase { downloading, unzipping, parsing, finished, wasNotUpdated };

    Phase phase = Phase::wasNotUpdated;
    /// Bytes so far and in all while downloading; the total is negative when unknown.
    std::int64_t writtenBytes = 0;
    std::int64_t expectedBytes = 0;
    /// From 0 to 1 while unzipping.
    double fraction = 0;

    static ExternalDataStatus downloading(std::int64_t written, std::int64_t expected)
    {
        return {Phase::downloading, written, expected, 0};
    }
    static ExternalDataStatus unzipping(double fraction)
    {
        return {Phase::unzipping, 0, 0, fraction};
    }
    static ExternalDataStatus parsing() { return {Phase::parsing, 0, 0, 0}; }
    static ExternalDataStatus finished() { return {Phase::finished, 0, 0, 0}; }
    static ExternalDataStatus wasNotUpdated() { return {Phase::wasNotUpdated, 0, 0, 0}; }

    friend bool operator==(const ExternalDataStatus &, const ExternalDataStatus &) = default;
};

} // namespace tarnwick
