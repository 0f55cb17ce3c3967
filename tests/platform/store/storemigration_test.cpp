/*
 * Migrates a small document store from one model version to the next and checks both the result
 * and what is left on disk. The fixture writes a version 1 file, closes it and keeps its bytes;
 * each test then builds a migrator for version 2, adds a mapping or leaves it out, and runs it.
 * Success is judged by opening the new file with the new model, failure by the error and by the
 * old file still having the same bytes.
 */
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/storemigration.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// The old model. The balance is still a text, and the legacy attribute has no counterpart in the
// next version.
std::shared_ptr<const ManagedObjectModel> versionOne()
{
    ModelBuilder builder(u"Doc"_s, u"1"_s);
    builder.entity(u"Person"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"balance"_s, AttributeType::String)
        .attribute(u"legacy"_s, AttributeType::String)
        .toOne(u"group"_s, u"Group"_s, u"members"_s);
    builder.entity(u"Group"_s)
        .attribute(u"title"_s, AttributeType::String)
        .toMany(u"members"_s, u"Person"_s, u"group"_s, DeleteRule::Nullify, Ordering::Ordered);
    return *builder.build();
}

// The new model differs in each way the mapping must handle: name has become fullName, balance has
// changed from text to decimal, status is new and legacy is gone.
std::shared_ptr<const ManagedObjectModel> versionTwo()
{
    ModelBuilder builder(u"Doc"_s, u"2"_s);
    builder.entity(u"Person"_s)
        .attribute(u"fullName"_s, AttributeType::String)
        .attribute(u"balance"_s, AttributeType::Decimal)
        .attribute(u"status"_s, AttributeType::Int32)
        .toOne(u"group"_s, u"Group"_s, u"members"_s);
    builder.entity(u"Group"_s)
        .attribute(u"title"_s, AttributeType::String)
        .toMany(u"members"_s, u"Person"_s, u"group"_s, DeleteRule::Nullify, Ordering::Ordered);
    return *builder.build();
}

class StoreMigration : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto store = *PersistentStore::open(source(), versionOne());
        auto context = *ObjectContext::create(store);
        ManagedObject *group = context->insertObject(u"Group"_s);
        group->setValue(u"title"_s, u"Team"_s);
        // The order of insertion matters: members is an ordered relationship, and the first test
        // expects ann, bob, cy after the migration.
        for (const char16_t *name : {u"ann", u"bob", u"cy"}) {
            ManagedObject *person = context->insertObject(u"Person"_s);
            person->setValue(u"name"_s, QString::fromUtf16(name));
            person->setValue(u"balance"_s, u"12.50"_s);
            person->setValue(u"legacy"_s, u"old"_s);
            group->addObject(u"members"_s, person);
        }
        ASSERT_TRUE(context->save());
        // The context and then the store are let go before the file is read, so that the bytes
        // kept are those of a closed database.
        context.reset();
        store.reset();
        m_original = bytes(source());
    }

    QString source() const { return m_folder.filePath(u"old.sqlite"_s); }
    QString target() const { return m_folder.filePath(u"new.sqlite"_s); }
    // A file that cannot be opened gives an empty array, so a source that had vanished would
    // differ from the bytes kept in SetUp.
    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Builds the mapping from version 1 to 2 that the tests share; only the policy, a function
    // given the old and the new object of a person, differs between them.
    MappingModel mapping(EntityMapping::Policy policy) const
    {
        MappingModel mapping(versionOne(), versionTwo());
        mapping.map(u"Person"_s, u"Person"_s)
            .rename(u"fullName"_s, u"name"_s)
            .set(u"status"_s, 1)
            .policy(std::move(policy));
        mapping.map(u"Group"_s, u"Group"_s);
        return mapping;
    }

    QTemporaryDir m_folder;
    QByteArray m_original;
};

TEST_F(StoreMigration, MapsAttributesRelationshipsAndPoliciesIntoANewFile)
{
    StoreMigrator migrator(versionTwo());
    // Both returns spell out the full Expected type because a lambda's return statements must
    // agree on one type.
    migrator.addMapping(mapping([](const ManagedObject &from, ManagedObject &to) {
        const auto amount = Decimal::fromString(from.value(u"balance"_s).toString());
        if (!amount)
            return Expected<void, StoreError>(
                Unexpected(StoreError{StoreError::Code::MigrationFailed, 0, u"balance"_s}));
        // Turns the text "12.50" into a decimal, which the check below finds equal to 125 times
        // ten to the -1, that is 12.5.
        to.setValue(u"balance"_s, QVariant::fromValue(*amount));
        return Expected<void, StoreError>();
    }));
    EXPECT_TRUE(migrator.needsMigration(source()));
    QList<double> progress;
    ASSERT_TRUE(migrator.migrate(source(), target(), [&](double f) { progress.append(f); }));
    EXPECT_EQ(bytes(source()), m_original);
    EXPECT_FALSE(migrator.needsMigration(target()));
    // Stops the test when there are too few reports, since first() and last() need a list that is
    // not empty.
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress.first(), 0.0);
    EXPECT_EQ(progress.last(), 1.0);
    // Progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    auto store = *PersistentStore::open(target(), versionTwo());
    auto context = *ObjectContext::create(store);
    auto groups = context->fetch({u"Group"_s, {}, {}, 0, true});
    ASSERT_TRUE(groups && groups->size() == 1);
    QStringList names;
    for (ManagedObject *person : groups->first()->objects(u"members"_s)) {
        names.append(person->value(u"fullName"_s).toString());
        EXPECT_EQ(person->value(u"balance"_s).value<Decimal>(), Decimal::fromParts(125, -1));
        EXPECT_EQ(person->value(u"status"_s).toLongLong(), 1);
    }
    EXPECT_EQ(names, (QStringList{u"ann"_s, u"bob"_s, u"cy"_s}));
}

TEST_F(StoreMigration, AFailingPolicyWritesNothing)
{
    StoreMigrator migrator(versionTwo());
    // Only bob fails, so one bad object among three must be enough to give up the whole migration.
    migrator.addMapping(mapping([](const ManagedObject &from, ManagedObject &) {
        if (from.value(u"name"_s).toString() == u"bob")
            return Expected<void, StoreError>(
                Unexpected(StoreError{StoreError::Code::MigrationFailed, 0, u"bob"_s}));
        return Expected<void, StoreError>();
    }));
    auto migrated = migrator.migrate(source(), target());
    ASSERT_FALSE(migrated);
    // The detail set in the policy reaches the caller unchanged, which tells which object was at
    // fault.
    EXPECT_EQ(migrated.error().detail, u"bob"_s);
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_EQ(bytes(source()), m_original);
    // The old file must be the only one in the folder, so a temporary or side file left behind
    // fails the test too.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{u"old.sqlite"_s});
}

TEST_F(StoreMigration, MigratesInPlaceAndKeepsWhatStandsWhereItCannotWrite)
{
    const QString older = m_folder.filePath(u"older.sqlite"_s);
    // The copy is taken first because the migration in place replaces the source; the second half
    // of the test still needs a version 1 file.
    ASSERT_TRUE(QFile::copy(source(), older));
    StoreMigrator migrator(versionTwo());
    // An empty policy is allowed: the renaming and the fixed status work without one.
    migrator.addMapping(mapping({}));
    ASSERT_TRUE(migrator.migrate(source(), source()));
    EXPECT_FALSE(migrator.needsMigration(source()));

    // The new file cannot take this place: what stands there stays.
    const QString blocked = m_folder.filePath(u"blocked"_s);
    // A folder with something inside stands at the target path, and a file cannot take its place.
    ASSERT_TRUE(QDir().mkpath(blocked + u"/inside"_s));
    EXPECT_FALSE(migrator.migrate(older, blocked));
    EXPECT_TRUE(QFileInfo::exists(blocked + u"/inside"_s));
    EXPECT_EQ(bytes(older), m_original);
}

TEST_F(StoreMigration, NeedsAMappingFromExactlyThatVersion)
{
    StoreMigrator none(versionTwo());
    // Without a mapping the migrator reports an error instead of guessing one from the attributes
    // the two models share.
    auto missing = none.migrate(source(), target());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, StoreError::Code::MissingMappingModel);

    // A mapping from another version does not do, nor does a chain through one.
    ModelBuilder zero(u"Doc"_s, u"0"_s);
    zero.entity(u"Person"_s).attribute(u"name"_s, AttributeType::String);
    StoreMigrator other(versionTwo());
    // This mapping ends at the right version but starts from 0, while the file is at 1, so the
    // error must be the same as with no mapping.
    other.addMapping(MappingModel(*zero.build(), versionTwo()));
    auto stillMissing = other.migrate(source(), target());
    ASSERT_FALSE(stillMissing);
    EXPECT_EQ(stillMissing.error().code, StoreError::Code::MissingMappingModel);
    EXPECT_EQ(bytes(source()), m_original);
}

} // namespace
} // namespace tarnwick::platform
