#pragma once

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storemodel.h>

#include <QTemporaryDir>

#include <memory>

namespace tarnwick::platform::test {

/// A small model with every attribute kind and relationship kind the store offers:
/// BasePayment (abstract) > Payment, Template; Group (ordered payments); Tag (many-to-many);
/// Address (one-way target); Info (cascading one-way); Folder (one-way to-many); Setting.
std::shared_ptr<const ManagedObjectModel> testModel(const QString &version = QStringLiteral("1"));

/// A temporary folder, a document store in it and a context on it.
struct StoreFixture {
    StoreFixture(PersistentStore::Kind kind = PersistentStore::Kind::Document);
    QString path() const;
    std::unique_ptr<ObjectContext> newContext() const;

    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;
};

} // namespace tarnwick::platform::test
