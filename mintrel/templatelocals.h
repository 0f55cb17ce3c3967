#pragma once

#include "mintrel_export.h"
#include "templatevalue.h"

#include <platform/expected.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace mintrel {

class TemplateLocals;
class TemplateObject;

/// A function a template may call: it gets the object the page is rendered from (or none), the
/// arguments and the local variables, and gives a value or the reason it refuses.
using TemplateFunction = std::function<tarnwick::platform::Expected<TemplateValue, QString>(
    const TemplateObject *object, const QList<TemplateValue> &arguments, TemplateLocals &locals)>;
/// The only functions a template can call, by name.
using FunctionTable = QHash<QString, TemplateFunction>;

/// What one rendering keeps beside the page object: the variables of the loops it is in, the
/// function table, and the file, line and function it is at, for error reports.
class MINTREL_EXPORT TemplateLocals {
public:
    TemplateLocals(QString file, FunctionTable functions);

    /// The innermost variable of that name; none when no loop declared one.
    std::optional<TemplateValue> variable(QStringView name) const;
    bool hasVariable(QStringView name) const;
    /// A variable that lives until the matching `pop()`; it hides outer ones of the same name.
    void push(QString name, TemplateValue value);
    void pop();

    const FunctionTable &functionTable() const { return m_functions; }

    const QString &currentFile() const { return m_file; }
    int currentLine() const { return m_line; }
    void setCurrentLine(int line) { m_line = line; }
    const QString &currentFunction() const { return m_function; }
    void setCurrentFunction(QString name) { m_function = std::move(name); }

private:
    const TemplateValue *find(QStringView name) const;

    std::vector<std::pair<QString, TemplateValue>> m_variables;
    FunctionTable m_functions;
    QString m_file;
    int m_line = 0;
    QString m_function;
};

} // namespace mintrel
