#pragma once

#include "mintrel_export.h"

#include <platform/decimal.h>

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <variant>

namespace mintrel {

class TemplateObject;

/// One value a template reads: nothing, a truth value, a whole number, a text, an exact decimal,
/// an object that answers keys, or a list. Cheap to copy; objects and lists are shared.
class MINTREL_EXPORT TemplateValue {
public:
    enum class Kind { Null, Boolean, Integer, Text, Decimal, Object, List };
    using List = QList<TemplateValue>;

    /// Nothing (null).
    TemplateValue();

    static TemplateValue fromBool(bool value);
    static TemplateValue fromInteger(qint64 value);
    static TemplateValue fromText(QString value);
    static TemplateValue fromDecimal(const tarnwick::platform::Decimal &value);
    /// A null object gives nothing.
    static TemplateValue fromObject(std::shared_ptr<const TemplateObject> object);
    static TemplateValue fromList(List values);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }

    /// The stored value; the kind must match.
    bool boolean() const;
    qint64 integer() const;
    const QString &text() const;
    const tarnwick::platform::Decimal &decimal() const;
    const TemplateObject *object() const;
    const std::shared_ptr<const TemplateObject> &sharedObject() const;
    const List &list() const;

    /// What a condition makes of the value: nothing, false, 0, "" and an empty list are false.
    bool isTrue() const;
    /// The text a template prints, before escaping: nothing prints as "", truth values as
    /// "true" or "false", decimals in the C locale ("1234.5"). None for lists and for objects
    /// that have no text of their own.
    std::optional<QString> printed() const;
    /// The value of one key: nothing for nothing, "@count" for a list, the object's own keys.
    /// None when the value has no such key.
    std::optional<TemplateValue> valueForKey(QStringView key) const;

private:
    using Storage =
        std::variant<std::monostate, bool, qint64, QString, tarnwick::platform::Decimal,
                     std::shared_ptr<const TemplateObject>, std::shared_ptr<const List>>;

    explicit TemplateValue(Storage storage);

    Storage m_storage;
};

} // namespace mintrel
