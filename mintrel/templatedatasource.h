#pragma once

#include "mintrel_export.h"
#include "templateerror.h"
#include "templatevalue.h"

#include <platform/expected.h>

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace mintrel {

class TemplateLocals;

/// What a template asks while it renders: values by key path, pipes and functions.
class MINTREL_EXPORT TemplateDataSource {
public:
    using Result = tarnwick::platform::Expected<TemplateValue, TemplateError>;

    TemplateDataSource() = default;
    TemplateDataSource(const TemplateDataSource &) = delete;
    TemplateDataSource &operator=(const TemplateDataSource &) = delete;
    virtual ~TemplateDataSource();

    /// None when the key path's first component is a local variable; otherwise the page
    /// object's value for the whole key path.
    virtual std::optional<Result> valueForTemplateKeyPath(QStringView keyPath,
                                                          const TemplateLocals &locals) const = 0;
    /// The local variables' value for the key path.
    virtual Result templateValueForKeyPath(QStringView keyPath,
                                           const TemplateLocals &locals) const = 0;
    /// The value passed through the named pipe.
    virtual Result templatePipeString(const TemplateValue &value, QStringView identifier,
                                      TemplateLocals &locals) const = 0;
    /// The result of the named function of the locals' function table.
    virtual Result templateFunction(const QString &name, const QList<TemplateValue> &arguments,
                                    TemplateLocals &locals) const = 0;
};

} // namespace mintrel
