#pragma once

#include <platform/store/managedobject.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace tarnwick::test {

/// Writes a store file of the given model through `fill`, then closes it again.
void writeStore(const QString &path, std::shared_ptr<const platform::ManagedObjectModel> model,
                const std::function<void(platform::ObjectContext &context)> &fill);

/// A small document of version 1 or 3: the debit account "Main", a tag "rent", and one payment
/// of CHF 12.50 on 3 March 2025 to "Muster AG" in that account, with that tag.
void writeSmallDocument(const QString &path,
                        std::shared_ptr<const platform::ManagedObjectModel> model);

platform::ManagedObject *insertAddress(platform::ObjectContext &context, const QString &name,
                                       const QString &postalCode, const QString &city);

QByteArray fileBytes(const QString &path);
QDateTime smallDocumentDate();

} // namespace tarnwick::test
