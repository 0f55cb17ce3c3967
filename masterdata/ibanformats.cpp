#include "ibanformats.h"

#include "setfilereading.h"

#include <platform/store/objectcontext.h>

#include <resources/localizedstrings.h>

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Result<std::vector<IBANFormatsFileSerializer::Model>>
IBANFormatsFileSerializer::read(const QString &path) const
{
    // Whatever fails, the file is reported the same way.
    const auto failed = platform::Unexpected(SetFileReading::formatErrorTitled(
        LocalizedStrings::preferencesUpdatesErrorIbanFormatFailed()));
    const auto json = SetFileReading::readArrayOfObjects(path);
    if (!json.array)
        return failed;
    std::vector<Model> records;
    records.reserve(static_cast<std::size_t>(json.array->size()));
    for (const QJsonValue &element : *json.array) {
        const QJsonObject object = element.toObject();
        if (object.isEmpty())
            return failed;
        for (auto member = object.begin(); member != object.end(); ++member)
            if (!member.value().isString())
                return failed;
        // Objects keep their members sorted by name: the first is the lowest.
        records.push_back({object.begin().key(), object.begin().value().toString()});
    }
    return records;
}

platform::Result<void>
IBANFormatsCoreDataSerializer::write(const std::vector<Model> &records,
                                     ExternalDataTransaction &transaction) const
{
    platform::ObjectContext *context = SetFileReading::context(transaction);
    if (!context)
        return platform::Unexpected(SetFileReading::noStoreContext());
    for (const Model &record : records) {
        platform::ManagedObject *row = context->insertObject(u"IBANFormat"_s);
        row->setValue(u"countryCode"_s, record.country);
        row->setValue(u"format"_s, record.format);
    }
    return {};
}

} // namespace tarnwick
