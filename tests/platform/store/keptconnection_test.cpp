#include <platform/store/keptconnection.h>
#include <platform/store/objectcontext.h>
#include <platform/store/rowreplacement.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

std::shared_ptr<const ManagedObjectModel> keptModel()
{
    static const auto built = [] {
        ModelBuilder builder(u"Kept"_s, u"1"_s);
        builder.entity(u"Record"_s).attribute(u"text"_s, AttributeType::String);
        return *builder.build();
    }();
    return built;
}

QStringList storedTexts(ObjectContext &context)
{
    QStringList found;
    const auto records = context.fetch({u"Record"_s, {}, {{u"text"_s, true, {}}}, 0, true});
    EXPECT_TRUE(records.has_value());
    for (ManagedObject *record : records.value_or(QList<ManagedObject *>()))
        found.append(record->value(u"text"_s).toString());
    return found;
}

/// Replaces every record in `context` by `written`; the number of old rows it removed.
qsizetype replaceRecords(ObjectContext &context, const QStringList &written)
{
    auto rows = RowReplacement::begin(context, u"Record"_s, {u"text"_s});
    EXPECT_TRUE(rows.has_value());
    if (!rows)
        return -1;
    for (const QString &text : written) {
        (*rows)->setText(0, text);
        EXPECT_TRUE((*rows)->insertRow().has_value());
    }
    qsizetype deleted = -1;
    const auto heard = QObject::connect(
        &context, &ObjectContext::didSave, &context,
        [&deleted](const SavedChanges &changes) { deleted = changes.deleted.size(); });
    EXPECT_TRUE((*rows)->commit().has_value());
    QObject::disconnect(heard);
    return deleted;
}

struct Kept : ::testing::Test {
    void SetUp() override
    {
        store = *PersistentStore::open(folder.filePath(u"Kept.sqlite"_s), keptModel(),
                                       PersistentStore::Kind::Shared);
        view = *ObjectContext::create(store);
    }
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> view;
};

// The kept connection has read and cached the table before; what another connection writes
// in between must reach the next context that takes it, both its reads and the old rows its
// replacement removes and announces.
TEST_F(Kept, TheNextContextOnTheKeptConnectionSeesWhatOthersWroteMeanwhile)
{
    KeptConnection kept(store);
    auto first = *kept.context();
    EXPECT_EQ(replaceRecords(*first, {u"a"_s, u"b"_s}), 0);
    EXPECT_EQ(storedTexts(*first), (QStringList{u"a"_s, u"b"_s}));
    kept.keep(std::move(first));
    ASSERT_TRUE(kept.hasIdleConnection());

    view->insertObject(u"Record"_s)->setValue(u"text"_s, u"c"_s);
    ASSERT_TRUE(view->save().has_value());

    auto second = *kept.context();
    EXPECT_FALSE(kept.hasIdleConnection());
    EXPECT_EQ(storedTexts(*second), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(replaceRecords(*second, {u"d"_s}), 3);
    kept.keep(std::move(second));
    EXPECT_EQ(storedTexts(*view), QStringList{u"d"_s});

    // And the other way round: the view's next save builds on what the kept one wrote.
    view->insertObject(u"Record"_s)->setValue(u"text"_s, u"e"_s);
    ASSERT_TRUE(view->save().has_value());
    auto third = *kept.context();
    EXPECT_EQ(storedTexts(*third), (QStringList{u"d"_s, u"e"_s}));
}

TEST_F(Kept, KeepsOneIdleConnectionOfItsOwnAndNoneOnceClosed)
{
    KeptConnection kept(store);
    // Two contexts out at once each have their own connection; one is kept.
    auto first = *kept.context();
    auto second = *kept.context();
    EXPECT_EQ(replaceRecords(*first, {u"a"_s}), 0);
    kept.keep(std::move(first));
    kept.keep(std::move(second));
    EXPECT_TRUE(kept.hasIdleConnection());

    // A context still out when the keeper closes goes with its connection; work goes on.
    auto out = *kept.context();
    kept.close();
    EXPECT_FALSE(kept.hasIdleConnection());
    EXPECT_EQ(replaceRecords(*out, {u"b"_s}), 1);
    kept.keep(std::move(out));
    EXPECT_FALSE(kept.hasIdleConnection());
    auto after = kept.context();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(storedTexts(**after), QStringList{u"b"_s});

    // The connection an in-memory store's contexts share is never the keeper's.
    auto memory = *PersistentStore::openInMemory(keptModel());
    KeptConnection inMemory(memory);
    auto shared = *inMemory.context();
    inMemory.keep(std::move(shared));
    EXPECT_FALSE(inMemory.hasIdleConnection());
}

} // namespace
} // namespace tarnwick::platform
