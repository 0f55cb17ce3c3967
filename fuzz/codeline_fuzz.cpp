// A slip's code line, typed or read by a phone, against a fixed set of IBAN formats.
#include "fuzzapplication.h"

#include <rules/codelineparser.h>
#include <rules/ibanformatsprovider.h>

using namespace Qt::StringLiterals;

namespace {

class FixedFormats final : public tarnwick::IBANFormatsProvider {
public:
    std::optional<QString> format(const QString &countryCode) const override
    {
        const QString code = countryCode.toUpper();
        if (code == u"CH" || code == u"LI")
            return code + u"2!n5!n12!c"_s;
        if (code == u"DE")
            return u"DE2!n8!n10!n"_s;
        if (code == u"GB")
            return u"GB2!n4!a6!n8!n"_s;
        return std::nullopt;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    static const auto formats = std::make_shared<const FixedFormats>();
    (void)tarnwick::CodeLineParser::parse(tarnwick::fuzz::text(data, size), formats);
    return 0;
}
