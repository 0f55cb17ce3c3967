#pragma once

#include "mintrel_export.h"
#include "templatevalue.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace mintrel {

/// Something a template can read by key. Each kind of object answers a fixed table of keys and
/// nothing else, so a template can only read what its maker chose to show.
class MINTREL_EXPORT TemplateObject {
public:
    TemplateObject() = default;
    TemplateObject(const TemplateObject &) = delete;
    TemplateObject &operator=(const TemplateObject &) = delete;
    virtual ~TemplateObject();

    /// The value of one key (no dots); none when the object has no such key.
    virtual std::optional<TemplateValue> value(QStringView key) const = 0;
    /// The text printed for the object itself; none (the default) when it has none.
    virtual std::optional<QString> text() const;
};

} // namespace mintrel
