#include "sepabanks.h"

#include "setfilereading.h"

#include <platform/store/objectcontext.h>

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Trimmed first, so that a blank inside the quotes stays.
QString cleaned(const QString &piece)
{
    QString value = piece.trimmed();
    if (value.startsWith(u'"'))
        value.remove(0, 1);
    if (value.endsWith(u'"'))
        value.chop(1);
    return value;
}

} // namespace

platform::Result<std::vector<SEPABanksFileSerializer::Model>>
SEPABanksFileSerializer::read(const QString &path) const
{
    return SetFileReading::readRecordsAfterHeader<Model>(
        path,
        SetFileReading::formatErrorTitled(
            LocalizedStrings::preferencesUpdatesErrorSepaBanksFailed()),
        [](const QString &line) -> std::optional<Model> {
            const QStringList pieces = line.split(u"\",\""_s);
            if (pieces.size() < 6)
                return std::nullopt;
            return Model{cleaned(pieces[0]), cleaned(pieces[1]), cleaned(pieces[2]),
                         cleaned(pieces[3]), cleaned(pieces[4])};
        });
}

platform::Result<void>
SEPABanksCoreDataSerializer::write(const std::vector<Model> &records,
                                   ExternalDataTransaction &transaction) const
{
    platform::ObjectContext *context = SetFileReading::context(transaction);
    if (!context)
        return platform::Unexpected(SetFileReading::noStoreContext());
    for (const Model &record : records) {
        platform::ManagedObject *row = context->insertObject(u"SEPABank"_s);
        row->setValue(u"country"_s, record.country);
        row->setValue(u"name"_s, record.name);
        row->setValue(u"address"_s, record.address);
        row->setValue(u"city"_s, record.city);
        row->setValue(u"bic"_s, record.bic);
    }
    return {};
}

} // namespace tarnwick
