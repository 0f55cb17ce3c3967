#include "configurationsupdater.h"

#include "setfilereading.h"

#include <platform/store/objectcontext.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Model = ConfigurationsUpdaterFileSerializer::Model;

/// A whole JSON number within the 32-bit range; a truth value is no number.
std::optional<std::int32_t> int32(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

/// A number keeps being a whole number when it is one, a truth value a truth value.
QVariant numberOrTruth(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    return value.toVariant();
}

/// What a setting or a value holds as stored: a text, or a number or truth value; none else.
QVariant storedValue(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return numberOrTruth(value);
    return {};
}

platform::Result<Model::Value> readValue(const QJsonValue &element)
{
    const QJsonObject range = element.toObject();
    const auto from = int32(range.value(u"from"_s));
    if (!element.isObject() || !from)
        return platform::Unexpected(Model::Value::toError(Model::Value::Error::from));
    const auto to = int32(range.value(u"to"_s));
    if (!to)
        return platform::Unexpected(Model::Value::toError(Model::Value::Error::to));
    const QJsonValue value = range.value(u"value"_s);
    Model::Value result{*from, *to, {}};
    if (value.isDouble() || value.isBool())
        result.value = numberOrTruth(value);
    else if (value.isString() && !value.toString().isEmpty())
        result.value = value.toString();
    else
        return platform::Unexpected(Model::Value::toError(Model::Value::Error::value));
    return result;
}

} // namespace

QString Model::errorDomain()
{
    return u"ConfigurationsUpdaterFileSerializer.Model.Error"_s;
}

platform::Error Model::toError(Error error)
{
    return {errorDomain(), static_cast<int>(error), {}};
}

QString Model::Value::errorDomain()
{
    return u"ConfigurationsUpdaterFileSerializer.Model.Value.Error"_s;
}

platform::Error Model::Value::toError(Error error)
{
    return {errorDomain(), static_cast<int>(error), {}};
}

platform::Result<std::vector<Model>>
ConfigurationsUpdaterFileSerializer::read(const QString &path) const
{
    const auto json = SetFileReading::readArrayOfObjects(path);
    if (!json.array) {
        if (json.failure == SetFileReading::JsonFailure::notArrayOfObjects)
            return platform::Unexpected(SetFileReading::formatError());
        return platform::Unexpected(json.error);
    }
    std::vector<Model> records;
    for (const QJsonValue &element : *json.array) {
        const QJsonObject setting = element.toObject();
        const QJsonValue name = setting.value(u"name"_s);
        if (!name.isString())
            return platform::Unexpected(Model::toError(Model::Error::name));
        if (!setting.contains(u"defaultValue"_s))
            return platform::Unexpected(Model::toError(Model::Error::defaultValue));
        const QJsonValue values = setting.value(u"values"_s);
        if (!values.isArray())
            return platform::Unexpected(Model::toError(Model::Error::values));
        Model model{name.toString(), storedValue(setting.value(u"defaultValue"_s)), {}};
        for (const QJsonValue &range : values.toArray()) {
            auto value = readValue(range);
            if (!value)
                return platform::Unexpected(value.error());
            model.values.push_back(std::move(*value));
        }
        records.push_back(std::move(model));
    }
    return records;
}

platform::Result<void>
ConfigurationsUpdaterCoreDataSerializer::write(const std::vector<Model> &records,
                                               ExternalDataTransaction &transaction) const
{
    platform::ObjectContext *context = SetFileReading::context(transaction);
    if (!context)
        return platform::Unexpected(SetFileReading::noStoreContext());
    for (const Model &record : records) {
        platform::ManagedObject *setting = context->insertObject(u"ConfigurationEntity"_s);
        if (record.defaultValue.isValid())
            setting->setValue(u"defaultValue"_s, record.defaultValue);
        setting->setValue(u"name"_s, record.name);
        QList<platform::ManagedObject *> values;
        for (const Model::Value &range : record.values) {
            platform::ManagedObject *value = context->insertObject(u"ConfigurationValue"_s);
            value->setValue(u"from"_s, range.from);
            value->setValue(u"to"_s, range.to);
            value->setValue(u"value"_s, range.value);
            values.append(value);
        }
        setting->setObjects(u"values"_s, values);
    }
    return {};
}

} // namespace tarnwick
