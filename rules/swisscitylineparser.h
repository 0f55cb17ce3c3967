#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace tarnwick {

/// The country of a postal code, or nothing when it is unknown.
class CountryFromPostalCodeProvider {
public:
    virtual ~CountryFromPostalCodeProvider() = default;
    virtual std::optional<QString> countryCode(const QString &postalCode) const = 0;
};

/// Splits a town line of a four-digit Swiss postal code and a town ("8000 Zürich"), and finds
/// the country of the postal code.
class SwissCityLineParser {
public:
    struct Result {
        QString postalCode;
        QString town;
        /// Upper-cased; "CH" when the provider knows no country for the code.
        QString countryCode;

        friend bool operator==(const Result &, const Result &) = default;
    };

    explicit SwissCityLineParser(std::shared_ptr<const CountryFromPostalCodeProvider> provider);

    /// Nothing unless the trimmed line starts with exactly four digits and white space.
    std::optional<Result> parse(const QString &line) const;

private:
    std::shared_ptr<const CountryFromPostalCodeProvider> m_countryCodeProvider;
};

} // namespace tarnwick
