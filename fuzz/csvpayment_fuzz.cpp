// Lines of a CSV payment file, each split and turned into a payment of an import store with
// one debit account, as the import does; the payments made are deleted again.
#include "fuzzapplication.h"

#include <support/rules/csvfixture.h>
#include <import/csv/csvlineparser.h>
#include <import/csv/csvpaymentdeserializer.h>
#include <model/basepayment.h>

#include <memory>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    static auto fixture = [] {
        auto made = std::make_unique<test::CSVFixture>();
        made->addImportAccount(test::debitNumber);
        return made;
    }();
    static CSVPaymentDeserializer deserializer(fixture->importContext(),
                                               fixture->masterDataStore());
    const CSVLineParser parser(u';');
    const QStringList lines = fuzz::text(data, size).split(u'\n');
    for (const QString &line : lines) {
        const auto payment = deserializer.deserialize(parser.fields(line));
        if (payment)
            fixture->importContext().deleteObject(*payment);
    }
    return 0;
}
