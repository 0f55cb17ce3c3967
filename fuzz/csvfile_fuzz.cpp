// A CSV payment file read as the import reads it: the first byte picks the encoding and the
// delimiter, the rest is the file. Its lines are counted and read into payments of an import
// store with one debit account; what a pass made is deleted again.
#include "fuzzapplication.h"

#include <import/csv/csvoptions.h>
#include <import/csv/csvpaymentdeserializer.h>
#include <import/csv/csvpaymentsreading.h>
#include <support/rules/csvfixture.h>

#include <QFile>

#include <memory>

using namespace tarnwick;

namespace {

void deleteEvery(platform::ObjectContext &context, const QString &entity)
{
    platform::FetchRequest request;
    request.entityName = entity;
    const auto found = context.fetch(request);
    if (!found)
        return;
    for (platform::ManagedObject *object : *found)
        context.deleteObject(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    if (size < 1)
        return 0;
    static auto fixture = [] {
        auto made = std::make_unique<test::CSVFixture>();
        made->addImportAccount(test::debitNumber);
        (void)made->importContext().save();
        return made;
    }();
    static const CSVEncoding encodings[] = {CSVEncoding::utf8, CSVEncoding::windowsLatin1,
                                            CSVEncoding::utf16, CSVEncoding::macOSRoman};
    static const CSVDelimiter delimiters[] = {CSVDelimiter::tab, CSVDelimiter::comma,
                                              CSVDelimiter::semicolon};
    const CSVEncoding encoding = encodings[data[0] % 4];
    const CSVDelimiter delimiter = delimiters[(data[0] / 4) % 3];
    const QString path =
        fixture->writeFile(QStringLiteral("payments.csv"), fuzz::bytes(data + 1, size - 1));

    (void)countCSVLines(path, encoding);
    auto reader = openCSVReader(path, encoding);
    if (!reader)
        return 0;
    platform::ObjectContext &context = fixture->importContext();
    CSVPaymentDeserializer deserializer(context, fixture->masterDataStore());
    (void)readCSVPayments(*reader, delimiter, deserializer);
    for (const QString &entity :
         {QStringLiteral("Payment"), QStringLiteral("Address"), QStringLiteral("Tag")})
        deleteEvery(context, entity);
    if (context.hasChanges())
        (void)context.save();
    return 0;
}
