#include "scriptingreference.h"

#include <platform/store/objectcontext.h>

namespace tarnwick {

std::optional<ScriptingReference> Scriptable::objectSpecifier()
{
    auto *object = dynamic_cast<platform::ManagedObject *>(this);
    if (!m_builder || !object)
        return std::nullopt;
    return m_builder(*object);
}

WeakObjectReference::WeakObjectReference(platform::ManagedObject &object)
    : m_context(object.context())
    , m_id(object.objectId())
{}

platform::ManagedObject *WeakObjectReference::object() const
{
    if (!m_context)
        return nullptr;
    const auto found = m_context->existingObject(m_id);
    return found ? *found : nullptr;
}

namespace {

ObjectSpecifierBuilder containedBuilder(platform::ManagedObject &container,
                                        ScriptingReference shape)
{
    return [weak = WeakObjectReference(container),
            shape](platform::ManagedObject &) -> std::optional<ScriptingReference> {
        auto *scriptable = dynamic_cast<Scriptable *>(weak.object());
        if (!scriptable)
            return std::nullopt;
        const std::optional<ScriptingReference> containerSpecifier = scriptable->objectSpecifier();
        if (!containerSpecifier || containerSpecifier->keyClass.isEmpty())
            return std::nullopt;
        ScriptingReference specifier = shape;
        specifier.containerClass = containerSpecifier->keyClass;
        specifier.container = std::make_shared<const ScriptingReference>(*containerSpecifier);
        return specifier;
    };
}

} // namespace

ObjectSpecifierBuilder propertySpecifierBuilder(platform::ManagedObject &container,
                                                const QString &key, const QString &keyClass)
{
    ScriptingReference shape;
    shape.form = ScriptingReference::Form::Property;
    shape.key = key;
    shape.keyClass = keyClass;
    return containedBuilder(container, shape);
}

ObjectSpecifierBuilder indexSpecifierBuilder(platform::ManagedObject &container, const QString &key,
                                             qsizetype index, const QString &keyClass)
{
    ScriptingReference shape;
    shape.form = ScriptingReference::Form::Index;
    shape.key = key;
    shape.index = index;
    shape.keyClass = keyClass;
    return containedBuilder(container, shape);
}

} // namespace tarnwick
