#pragma once

#include <platform/store/managedobject.h>

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

/// Where a script finds an object: a property of its container, or the element at an index of
/// one of the container's lists. Without container the object is a top-level one.
struct ScriptingReference {
    enum class Form { Property, Index };

    Form form = Form::Property;
    /// The scripting class of the object named ("payment", "address"); empty when unknown.
    QString keyClass;
    /// The scripting class of the container.
    QString containerClass;
    std::shared_ptr<const ScriptingReference> container;
    QString key;
    qsizetype index = -1;

    friend bool operator==(const ScriptingReference &, const ScriptingReference &) = default;
};

using ObjectSpecifierBuilder =
    std::function<std::optional<ScriptingReference>(platform::ManagedObject &object)>;

/// Hands out scripting specifiers through a builder that lives with this object instance only:
/// it is never stored, and whoever hands the object to a script sets it first.
class Scriptable {
public:
    virtual ~Scriptable() = default;

    const ObjectSpecifierBuilder &objectSpecifierBuilder() const { return m_builder; }
    void setObjectSpecifierBuilder(ObjectSpecifierBuilder builder)
    {
        m_builder = std::move(builder);
    }
    /// The builder's answer for this object; none without builder.
    std::optional<ScriptingReference> objectSpecifier();

private:
    ObjectSpecifierBuilder m_builder;
};

/// An object held without keeping it: gone once its context is gone or it was deleted.
class WeakObjectReference {
public:
    explicit WeakObjectReference(platform::ManagedObject &object);
    platform::ManagedObject *object() const;

private:
    QPointer<platform::ObjectContext> m_context;
    platform::ObjectId m_id;
};

/// A builder that names an object as the property `key` of `container`, held weakly; none
/// once the container is gone or has no specifier with a class.
ObjectSpecifierBuilder propertySpecifierBuilder(platform::ManagedObject &container,
                                                const QString &key, const QString &keyClass);
/// A builder that names an object as element `index` of the list `key` of `container`.
ObjectSpecifierBuilder indexSpecifierBuilder(platform::ManagedObject &container, const QString &key,
                                             qsizetype index, const QString &keyClass);

} // namespace tarnwick
