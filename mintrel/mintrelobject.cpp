/*
 * Answers the lookups of a template: key paths, pipes and function calls. A key path starts either
 * at the wrapped object or at a variable of the locals, and both ways end in the same walk, one
 * key at a time. An empty optional, as opposed to an error, says that a variable hides the
 * object's key; the overload without a target then reads that variable. Failures carry the file
 * and line that the locals hold at that moment.
 */
#include "mintrelobject.h"

#include "templatelocals.h"
#include "templateobject.h"

using namespace Qt::StringLiterals;

namespace mintrel {

using tarnwick::platform::Unexpected;

namespace {

TemplateError errorAt(const TemplateLocals &locals, TemplateError::Code code, QString message)
{
    return TemplateError{code, std::move(message), locals.currentFile(), locals.currentLine()};
}

// Gives "item" for "item.name" and the whole path when it has no dot. The result is a view into
// the caller's text and must not outlive it.
QStringView firstComponent(QStringView keyPath)
{
    const qsizetype dot = keyPath.indexOf(u'.');
    return dot < 0 ? keyPath : keyPath.left(dot);
}

// Follows the key path from `start`, one key at a time; every key must be one the value
// answers.
TemplateDataSource::Result resolve(TemplateValue start, QStringView keyPath,
                                   const TemplateLocals &locals)
{
    TemplateValue current = std::move(start);
    // An empty path means the start value itself; without this check the tokenizer would yield one
    // empty key and look that up.
    if (keyPath.isEmpty())
        return current;
    for (QStringView key : keyPath.tokenize(u'.')) {
        std::optional<TemplateValue> next = current.valueForKey(key);
        if (!next) {
            // This form of arg() fills both places in one pass, so a key that itself contains "%2"
            // is left as written.
            return Unexpected(errorAt(locals, TemplateError::Code::UnknownKey,
                                      u"unknown key \"%1\" in \"%2\""_s.arg(key, keyPath)));
        }
        current = std::move(*next);
    }
    return current;
}

} // namespace

MintrelObject::MintrelObject(std::shared_ptr<const TemplateObject> object)
    : m_object(std::move(object))
{}

// Null is accepted; key lookups on the object then fail as unknown keys until another object is
// set.
void MintrelObject::setObject(std::shared_ptr<const TemplateObject> object)
{
    m_object = std::move(object);
}

TemplateDataSource::Result MintrelObject::valueForKeyPath(QStringView keyPath,
                                                          const TemplateLocals &locals) const
{
    if (!m_object) {
        // Without an object every key is unknown, as on an object without keys.
        return Unexpected(
            errorAt(locals, TemplateError::Code::UnknownKey,
                    u"unknown key \"%1\" in \"%2\""_s.arg(firstComponent(keyPath), keyPath)));
    }
    return resolve(TemplateValue::fromObject(m_object), keyPath, locals);
}

std::optional<TemplateDataSource::Result>
MintrelObject::valueForTemplateKeyPath(QStringView keyPath, const TemplateLocals &locals) const
{
    // Only the first component counts: with a variable "item", the path "item.name" is left to the
    // variable, while "page.item" still goes to the object.
    if (locals.hasVariable(firstComponent(keyPath)))
        return std::nullopt;
    return valueForKeyPath(keyPath, locals);
}

std::optional<TemplateDataSource::Result>
MintrelObject::templateValueForKeyPath(QStringView keyPath, const TemplateValue &target,
                                       const TemplateLocals &locals) const
{
    // Compares identity, not content. Any other target is walked directly, without asking whether
    // a variable has the same name.
    if (target.kind() == TemplateValue::Kind::Object && target.object() == m_object.get())
        return valueForTemplateKeyPath(keyPath, locals);
    return resolve(target, keyPath, locals);
}

TemplateDataSource::Result
MintrelObject::templateValueForKeyPath(QStringView keyPath, const TemplateLocals &locals) const
{
    const QStringView name = firstComponent(keyPath);
    // Looks at the variables alone and does not fall back to the wrapped object.
    std::optional<TemplateValue> variable = locals.variable(name);
    if (!variable) {
        return Unexpected(errorAt(locals, TemplateError::Code::UnknownKey,
                                  u"unknown key \"%1\" in \"%2\""_s.arg(name, keyPath)));
    }
    // Skips the name and its dot: "item.name" leaves "name". For a plain "item" the start lies
    // past the end, mid() gives an empty view, and the variable itself is the result.
    return resolve(std::move(*variable), keyPath.mid(name.size() + 1), locals);
}

TemplateDataSource::Result MintrelObject::templatePipeString(const TemplateValue &value,
                                                             QStringView identifier,
                                                             TemplateLocals &locals) const
{
    if (identifier.isEmpty()) {
        return Unexpected(
            errorAt(locals, TemplateError::Code::EmptyPipe, u"empty pipe identifier is invalid"_s));
    }
    // Comes before the identifier is compared with the table, so an unknown pipe is not reported
    // for a null value.
    if (value.isNull())
        return TemplateValue();
    const auto refuse = [&] {
        return Unexpected(errorAt(locals, TemplateError::Code::UnknownPipe,
                                  u"NSString does not respond to %1"_s.arg(identifier)));
    };
    const std::optional<QString> text = value.printed();
    // A value without a text form gets the same error as an unknown pipe, even when the identifier
    // is in the table.
    if (!text)
        return refuse();
    if (identifier == u"uppercase")
        return TemplateValue::fromText(text->toUpper());
    if (identifier == u"lowercase")
        return TemplateValue::fromText(text->toLower());
    if (identifier == u"trim")
        return TemplateValue::fromText(text->trimmed());
    return refuse();
}

TemplateDataSource::Result MintrelObject::templateFunction(const QString &name,
                                                           const QList<TemplateValue> &arguments,
                                                           TemplateLocals &locals) const
{
    // Must come before the lookup, since the message for an unknown function reads the name back
    // from the locals. It is not reset after the call.
    locals.setCurrentFunction(name);
    const auto function = locals.functionTable().constFind(name);
    // An entry that holds an empty function counts as missing, so the call below has something to
    // run.
    if (function == locals.functionTable().cend() || !*function) {
        return Unexpected(errorAt(locals, TemplateError::Code::UnknownFunction,
                                  u"\"%1\" %2: unknown function \"%3\""_s.arg(
                                      locals.currentFile(), QString::number(locals.currentLine()),
                                      locals.currentFunction())));
    }
    // The function gets a plain pointer, null when no object is wrapped; ownership stays with
    // `m_object`.
    auto result = (*function)(m_object.get(), arguments, locals);
    if (!result) {
        return Unexpected(errorAt(locals, TemplateError::Code::FunctionFailed,
                                  u"%1: %2"_s.arg(name, result.error())));
    }
    return std::move(result).value();
}

} // namespace mintrel
