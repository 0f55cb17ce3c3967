/*
 * Keeps loop variables as a stack: push() appends, pop() removes the last, and lookups run from
 * the end so that inner loops win.
 */
#include "templatelocals.h"

namespace mintrel {

TemplateLocals::TemplateLocals(QString file, FunctionTable functions)
    : m_functions(std::move(functions))
    , m_file(std::move(file))
{}

// The pointer leads into m_variables and may dangle after the next push() or pop(); variable()
// therefore returns a copy.
const TemplateValue *TemplateLocals::find(QStringView name) const
{
    for (auto it = m_variables.rbegin(); it != m_variables.rend(); ++it) {
        if (it->first == name)
            return &it->second;
    }
    return nullptr;
}

std::optional<TemplateValue> TemplateLocals::variable(QStringView name) const
{
    if (const TemplateValue *value = find(name))
        return *value;
    return std::nullopt;
}

bool TemplateLocals::hasVariable(QStringView name) const
{
    return find(name) != nullptr;
}

void TemplateLocals::push(QString name, TemplateValue value)
{
    m_variables.emplace_back(std::move(name), std::move(value));
}

void TemplateLocals::pop()
{
    Q_ASSERT(!m_variables.empty());
    m_variables.pop_back();
}

} // namespace mintrel
