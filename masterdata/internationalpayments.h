#pragma once

#include "externaldatastore.h"

#include <platform/result.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick {

/// Reads what international payments may be: UTF-8, tab-separated, no header, exactly six
/// non-empty fields per line, kept in lower case. The two options are integers, true when not 0;
/// "?" says that whether the option is offered is not known (the copy that comes with the
/// program knows the countries and currencies, not the banks' conditions).
class InternationalPaymentsFileSerializer {
public:
    struct Model {
        std::int32_t type = 0;
        QString country;
        QString product;
        QString currency;
        /// None when not known.
        std::optional<bool> isOur = false;
        std::optional<bool> isUrgent = false;

        friend bool operator==(const Model &, const Model &) = default;
    };

    platform::Result<std::vector<Model>> read(const QString &path) const;
};

/// Writes one `InternationalPayment` per record.
class InternationalPaymentsCoreDataSerializer {
public:
    using Model = InternationalPaymentsFileSerializer::Model;
    platform::Result<void> write(const std::vector<Model> &records,
                                 ExternalDataTransaction &transaction) const;
};

} // namespace tarnwick
