#include "internationalpayments.h"

#include "setfilereading.h"

#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// What an option's field says: "?" that it is not known, an integer whether it is offered.
enum class OptionField { offered, notOffered, unknown, unreadable };

OptionField readOption(const QString &field)
{
    if (field == u"?"_s)
        return OptionField::unknown;
    const auto value = SetFileReading::int32(field);
    if (!value)
        return OptionField::unreadable;
    return *value != 0 ? OptionField::offered : OptionField::notOffered;
}

/// None when not known.
std::optional<bool> knownOffer(OptionField option)
{
    if (option == OptionField::unknown)
        return std::nullopt;
    return option == OptionField::offered;
}

} // namespace

platform::Result<std::vector<InternationalPaymentsFileSerializer::Model>>
InternationalPaymentsFileSerializer::read(const QString &path) const
{
    auto reader = SetFileReading::openLines(path, StreamReader::Encoding::UTF8);
    if (!reader)
        return platform::Unexpected(SetFileReading::formatError());
    std::vector<Model> records;
    while (auto line = reader->nextLine()) {
        QStringList fields = line->split(u'\t', Qt::SkipEmptyParts);
        if (fields.size() != 6)
            return platform::Unexpected(SetFileReading::formatError());
        for (QString &field : fields)
            field = field.trimmed().toLower();
        const auto type = SetFileReading::int32(fields[0]);
        const OptionField isOur = readOption(fields[4]);
        const OptionField isUrgent = readOption(fields[5]);
        if (!type || isOur == OptionField::unreadable || isUrgent == OptionField::unreadable)
            return platform::Unexpected(SetFileReading::formatError());
        records.push_back(
            {*type, fields[1], fields[2], fields[3], knownOffer(isOur), knownOffer(isUrgent)});
    }
    // A line that does not decode must not pass for the end of the file.
    if (!SetFileReading::readToTheEnd(*reader))
        return platform::Unexpected(SetFileReading::formatError());
    return records;
}

platform::Result<void>
InternationalPaymentsCoreDataSerializer::write(const std::vector<Model> &records,
                                               ExternalDataTransaction &transaction) const
{
    platform::ObjectContext *context = SetFileReading::context(transaction);
    if (!context)
        return platform::Unexpected(SetFileReading::noStoreContext());
    for (const Model &record : records) {
        platform::ManagedObject *row = context->insertObject(u"InternationalPayment"_s);
        row->setValue(u"rawAccountType"_s, record.type);
        row->setValue(u"countryCode"_s, record.country);
        row->setValue(u"product"_s, record.product);
        row->setValue(u"currencyCode"_s, record.currency);
        // Not known stays unset, which no question for an offered option matches.
        row->setValue(u"isOurCost"_s, record.isOur ? QVariant(*record.isOur) : QVariant());
        row->setValue(u"isUrgent"_s, record.isUrgent ? QVariant(*record.isUrgent) : QVariant());
    }
    return {};
}

} // namespace tarnwick
