/*
 * Reads a postal code and town from one line with a single pattern, then asks the injected
 * provider for the code's country.
 */
#include "swisscitylineparser.h"

#include <platform/text.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

SwissCityLineParser::SwissCityLineParser(
    std::shared_ptr<const CountryFromPostalCodeProvider> provider)
    : m_countryCodeProvider(std::move(provider))
{}

std::optional<SwissCityLineParser::Result> SwissCityLineParser::parse(const QString &line) const
{
    // White space must follow the fourth digit directly, so "80000 Bern" and, once trimmed, a bare
    // "8000" do not match.
    static const QRegularExpression form =
        platform::unicodeRegularExpression(u"(^\\d{4})\\s+(.*)"_s);
    const QString text = platform::trimWhiteSpaceAndLineBreaks(line);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Result result;
    result.postalCode = platform::trimWhiteSpaceAndLineBreaks(match.captured(1));
    result.town = platform::trimWhiteSpaceAndLineBreaks(match.captured(2));
    const std::optional<QString> country =
        m_countryCodeProvider ? m_countryCodeProvider->countryCode(result.postalCode)
                              : std::nullopt;
    // Without a provider the country counts as unknown, so both cases end at "CH".
    result.countryCode = country ? country->toUpper() : u"CH"_s;
    return result;
}

} // namespace tarnwick
