#include "sepacountries.h"

#include "setfilereading.h"

#include <platform/store/objectcontext.h>

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Result<std::vector<SEPACountriesFileSerializer::Model>>
SEPACountriesFileSerializer::read(const QString &path) const
{
    return SetFileReading::readRecordsAfterHeader<Model>(
        path,
        SetFileReading::formatErrorTitled(
            LocalizedStrings::preferencesUpdatesErrorSepaCountriesFailed()),
        [](const QString &line) -> std::optional<Model> {
            const QStringList fields = line.split(u'\t');
            if (fields.size() != 4)
                return std::nullopt;
            return Model{fields[0].trimmed(), fields[1].trimmed(), fields[2].trimmed(),
                         fields[3].trimmed()};
        });
}

platform::Result<void>
SEPACountriesCoreDataSerializer::write(const std::vector<Model> &records,
                                       ExternalDataTransaction &transaction) const
{
    platform::ObjectContext *context = SetFileReading::context(transaction);
    if (!context)
        return platform::Unexpected(SetFileReading::noStoreContext());
    for (const Model &record : records) {
        platform::ManagedObject *row = context->insertObject(u"SEPACountry"_s);
        row->setValue(u"name"_s, record.name);
        row->setValue(u"bic"_s, record.bic);
        row->setValue(u"iban"_s, record.iban);
        row->setValue(u"currencyCode"_s, record.code);
    }
    return {};
}

} // namespace tarnwick
