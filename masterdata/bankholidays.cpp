/*
 * Turns a JSON file of holidays into plain records, stores them as rows and decides when the set
 * has to be loaded again. Reading touches no store; its records are handed to the writer, which
 * inserts them into the context of the caller's transaction. The update check looks at the stored
 * rows themselves, so an emptied table asks for a new load even when the general rule sees no
 * need.
 */
#include "bankholidays.h"

#include "masterdatastore.h"
#include "setfilereading.h"

#include <platform/store/objectcontext.h>

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Result<std::vector<BankHolidaysFileSerializer::Model>>
BankHolidaysFileSerializer::read(const QString &path) const
{
    const auto json = SetFileReading::readArrayOfObjects(path);
    if (!json.array) {
        // Only a wrong JSON shape becomes the format error; other failures keep the error they
        // came with.
        if (json.failure == SetFileReading::JsonFailure::notArrayOfObjects)
            return platform::Unexpected(SetFileReading::formatError());
        return platform::Unexpected(json.error);
    }
    std::vector<Model> records;
    records.reserve(static_cast<std::size_t>(json.array->size()));
    for (const QJsonValue &element : *json.array) {
        const QJsonObject object = element.toObject();
        Model model;
        model.name = object.value(u"holiday"_s).toString();
        model.date = object.value(u"date"_s).toString();
        model.isDomestic = object.value(u"domestic"_s).toBool(false);
        model.isInternational = object.value(u"international"_s).toBool(false);
        const QJsonValue iid = object.value(u"iid"_s);
        // One element that is no string discards the whole list: ["100", 7] leaves the record
        // without numbers, not with "100" alone. The holiday itself is kept.
        bool allTexts = iid.isArray();
        const QJsonArray iids = iid.toArray();
        for (const QJsonValue &value : iids)
            allTexts = allTexts && value.isString();
        if (allTexts)
            for (const QJsonValue &value : iids)
                model.iid.append(value.toString());
        records.push_back(std::move(model));
    }
    return records;
}

platform::Result<void>
BankHolidaysCoreDataSerializer::write(const std::vector<Model> &records,
                                      ExternalDataTransaction &transaction) const
{
    platform::ObjectContext *context = SetFileReading::context(transaction);
    if (!context)
        return platform::Unexpected(SetFileReading::noStoreContext());
    // Rows are only inserted, never matched with existing ones, so a holiday listed twice gives
    // two rows.
    for (const Model &record : records) {
        platform::ManagedObject *row = context->insertObject(u"Holiday"_s);
        row->setValue(u"name"_s, record.name);
        row->setValue(u"dateString"_s, record.date.trimmed());
        row->setValue(u"isDomestic"_s, record.isDomestic);
        row->setValue(u"isInternational"_s, record.isInternational);
        row->setValue(u"iids"_s, record.iid.join(u'|'));
    }
    return {};
}

bool BankHolidays::needsUpdate(const ExternalDataUpdates::Update &update) const
{
    if (ExternalDataEntityDefault::needsUpdate(update))
        return true;
    auto *store = dynamic_cast<MasterDataStore *>(&externalDataStore());
    if (!store)
        return true;
    // Counted on the asking thread: a worker of the fill must not wait for the main thread.
    bool empty = true;
    store->performHere([&](platform::ObjectContext &context) {
        platform::FetchRequest request;
        request.entityName = u"Holiday"_s;
        const auto count = context.count(request);
        // A failed count is treated like zero rows, so doubt leads to an update.
        empty = !count || *count == 0;
    });
    return empty;
}

} // namespace tarnwick
