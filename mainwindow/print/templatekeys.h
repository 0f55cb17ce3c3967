#pragma once

#include <mintrel/templatevalue.h>

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

namespace tarnwick::platform {
class ManagedObject;
} // namespace tarnwick::platform

namespace mintrel {
class TemplateObject;
} // namespace mintrel

namespace tarnwick {

class CurrencyPrintInfo;
class PaymentInstruction;
class PaymentsPrintObject;

// What print templates can read, and nothing more. Each kind of object answers its own table of
// keys: a stored object its entity's attributes, relationships and named computed keys; a print
// object its properties; a date its four printable texts. Objects are read during one rendering
// and must outlive it.

/// A stored value as templates see it: texts, numbers, truth values, exact decimals, dates,
/// objects and lists of objects; anything else is nothing.
mintrel::TemplateValue templateValue(const QVariant &value);
mintrel::TemplateValue templateValue(const platform::ManagedObject *object);
mintrel::TemplateValue templateValue(const QDateTime &date);

/// A date answers "printableShortDate", "printableMediumDate", "printableShortDateTime" and
/// "printableMediumDateTime", and prints as ISO 8601 in UTC.
std::shared_ptr<const mintrel::TemplateObject> templateObject(const QDateTime &date);
std::shared_ptr<const mintrel::TemplateObject>
templateObject(const platform::ManagedObject &object);
/// A payment order that also answers "databaseName" with the given name.
std::shared_ptr<const mintrel::TemplateObject> templateObject(const PaymentInstruction &instruction,
                                                              const QString &databaseName);
std::shared_ptr<const mintrel::TemplateObject> templateObject(const PaymentsPrintObject &object);
std::shared_ptr<const mintrel::TemplateObject> templateObject(const CurrencyPrintInfo &info);

} // namespace tarnwick
