#pragma once

#include "externaldataentitydefault.h"
#include "externaldatastore.h"

#include <platform/result.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace tarnwick {

/// Reads the bank holidays: a JSON array of objects; a member of another type counts as missing.
class BankHolidaysFileSerializer {
public:
    struct Model {
        QString name;
        QString date;
        bool isDomestic = false;
        bool isInternational = false;
        QStringList iid;

        friend bool operator==(const Model &, const Model &) = default;
    };

    platform::Result<std::vector<Model>> read(const QString &path) const;
};

/// Writes one `Holiday` per record: the day trimmed, the clearing numbers joined with "|".
class BankHolidaysCoreDataSerializer {
public:
    using Model = BankHolidaysFileSerializer::Model;
    platform::Result<void> write(const std::vector<Model> &records,
                                 ExternalDataTransaction &transaction) const;
};

/// The bank holidays set, which is also out of date while it holds no holiday.
class BankHolidays final : public ExternalDataEntityDefault {
public:
    using ExternalDataEntityDefault::ExternalDataEntityDefault;

    bool needsUpdate(const ExternalDataUpdates::Update &update) const override;
};

} // namespace tarnwick
