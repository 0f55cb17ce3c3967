#pragma once

#include "mintrel_export.h"
#include "templatedatasource.h"

#include <memory>

namespace mintrel {

class TemplateObject;

/// Wraps the object a page is rendered from, for one rendering. Templates see the object's keys
/// at the top level; a loop variable hides them by the first component of a key path only.
/// Pipes come from a fixed table ("uppercase", "lowercase", "trim") and functions from the
/// locals' function table: nothing else of the object or the program can be called.
class MINTREL_EXPORT MintrelObject final : public TemplateDataSource {
public:
    explicit MintrelObject(std::shared_ptr<const TemplateObject> object);

    const std::shared_ptr<const TemplateObject> &object() const { return m_object; }
    void setObject(std::shared_ptr<const TemplateObject> object);

    /// The wrapped object's value for the key path.
    Result valueForKeyPath(QStringView keyPath, const TemplateLocals &locals) const;
    std::optional<Result> valueForTemplateKeyPath(QStringView keyPath,
                                                  const TemplateLocals &locals) const override;
    /// As `valueForTemplateKeyPath` when the target is the wrapped object; otherwise the
    /// target's value for the key path.
    std::optional<Result> templateValueForKeyPath(QStringView keyPath, const TemplateValue &target,
                                                  const TemplateLocals &locals) const;
    Result templateValueForKeyPath(QStringView keyPath,
                                   const TemplateLocals &locals) const override;
    /// An empty identifier fails with "empty pipe identifier is invalid"; nothing passes through
    /// any pipe as nothing; an identifier that is no pipe of the table, or a value that has no
    /// text, fails with "NSString does not respond to <identifier>".
    Result templatePipeString(const TemplateValue &value, QStringView identifier,
                              TemplateLocals &locals) const override;
    /// Records the name as the current function and calls it from the function table; a name
    /// that is not there fails with "\"<file>\" <line>: unknown function \"<name>\"".
    Result templateFunction(const QString &name, const QList<TemplateValue> &arguments,
                            TemplateLocals &locals) const override;

private:
    std::shared_ptr<const TemplateObject> m_object;
};

} // namespace mintrel
