/*
 * Builds the model the store tests share, and a fixture that opens a store of that model. The
 * constructor opens the store first, since newContext makes each context from it. A failure is
 * recorded with EXPECT and leaves a null pointer, so the test runs on and must not use it.
 */
#include "storetestmodel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform::test {

// Each call builds a new model, and the version changes none of the entities. A test can therefore
// reopen a file with a model that is equal but not the same object.
std::shared_ptr<const ManagedObjectModel> testModel(const QString &version)
{
    ModelBuilder builder(u"Test"_s, version);
    builder.entity(u"BasePayment"_s)
        .abstract()
        .attribute(u"title"_s, AttributeType::String)
        .attribute(u"amount"_s, AttributeType::Decimal)
        .attribute(u"executionDate"_s, AttributeType::Date)
        .attribute(u"isActive"_s, AttributeType::Boolean, true)
        .attribute(u"inArchive"_s, AttributeType::Boolean, false)
        .attribute(u"rawType"_s, AttributeType::Int16, 0)
        .attribute(u"bcNo"_s, AttributeType::Int32, {}, Indexing::Indexed)
        .attribute(u"branchID"_s, AttributeType::Int32, 0)
        .attribute(u"count64"_s, AttributeType::Int64)
        .attribute(u"ratio"_s, AttributeType::Double)
        .attribute(u"data"_s, AttributeType::Binary)
        .toMany(u"tags"_s, u"Tag"_s, u"payments"_s)
        .toOne(u"creditorAddress"_s, u"Address"_s)
        .toOne(u"info"_s, u"Info"_s, {}, DeleteRule::Cascade)
        .computed(u"displayTitle"_s, [](const ManagedObject &object) {
            // A title of "typed" gives "<typed>".
            return QVariant(u"<"_s + object.value(u"title"_s).toString() + u'>');
        });
    // This relationship and the payments of Group name each other as inverses, so a rename must
    // change both.
    builder.entity(u"Payment"_s, u"BasePayment"_s)
        .toOne(u"paymentGroup"_s, u"Group"_s, u"payments"_s);
    builder.entity(u"Template"_s, u"BasePayment"_s).attribute(u"name"_s, AttributeType::String);
    builder.entity(u"Group"_s)
        .attribute(u"name"_s, AttributeType::String)
        .toMany(u"payments"_s, u"Payment"_s, u"paymentGroup"_s, DeleteRule::Nullify,
                Ordering::Ordered);
    // The target is the abstract parent, so a Template can carry tags as well as a Payment.
    builder.entity(u"Tag"_s)
        .attribute(u"stringValue"_s, AttributeType::String)
        .toMany(u"payments"_s, u"BasePayment"_s, u"tags"_s);
    builder.entity(u"Address"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"countryCode"_s, AttributeType::String);
    builder.entity(u"Info"_s).attribute(u"note"_s, AttributeType::String);
    builder.entity(u"Folder"_s)
        .attribute(u"name"_s, AttributeType::String)
        .toMany(u"addresses"_s, u"Address"_s);
    builder.entity(u"Setting"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"value"_s, AttributeType::Variant);
    auto model = builder.build();
    EXPECT_TRUE(model.has_value()) << (model ? QString() : model.error().detail).toStdString();
    return model ? *model : nullptr;
}

// Members are destroyed in reverse order of declaration: the context, then the store, then the
// folder with its file.
StoreFixture::StoreFixture(PersistentStore::Kind kind)
{
    auto opened = kind == PersistentStore::Kind::InMemory
                      ? PersistentStore::openInMemory(testModel())
                      : PersistentStore::open(path(), testModel(), kind);
    EXPECT_TRUE(opened.has_value());
    if (opened)
        store = *opened;
    context = newContext();
}

QString StoreFixture::path() const
{
    return folder.filePath(u"Document.sqlite"_s);
}

std::unique_ptr<ObjectContext> StoreFixture::newContext() const
{
    // After a failed open the constructor gets a null context here instead of dereferencing an
    // empty store.
    if (!store)
        return nullptr;
    auto created = ObjectContext::create(store);
    EXPECT_TRUE(created.has_value());
    return created ? std::move(*created) : nullptr;
}

} // namespace tarnwick::platform::test
