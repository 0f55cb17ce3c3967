#pragma once

#include "mintrel_export.h"
#include "templateerror.h"
#include "templatelocals.h"

#include <platform/expected.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace mintrel {

class TemplateDataSource;

/// An HTML template, parsed once and rendered any number of times:
///   {{ e }}                                  prints e, always HTML-escaped
///   {{#if e}} … {{#else}} … {{/if}}          nothing, false, 0, "" and [] are false
///   {{#for x in e}} … {{#else}} … {{/for}}   the else part renders for an empty list
///   {{! comment }}
/// where e is a key path (a.b.@count), a "text" or an integer, f(e, …), or e | pipe.
/// Text outside tags is copied byte for byte.
class MINTREL_EXPORT Template {
public:
    /// The template in `source` (UTF-8); `file` names it in errors.
    static tarnwick::platform::Expected<Template, TemplateError> parse(QByteArrayView source,
                                                                       const QString &file);
    static tarnwick::platform::Expected<Template, TemplateError> load(const QString &path);

    const QString &file() const { return m_file; }

    /// The page in UTF-8, or the first error; an error gives no page at all.
    tarnwick::platform::Expected<QByteArray, TemplateError>
    render(const TemplateDataSource &dataSource, const FunctionTable &functions = {}) const;

private:
    struct Nodes;

    Template(QString file, std::shared_ptr<const Nodes> nodes);

    QString m_file;
    std::shared_ptr<const Nodes> m_nodes;
};

} // namespace mintrel
