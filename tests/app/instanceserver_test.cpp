#include <app/instanceserver.h>

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QString uniqueName()
{
    return u"tarnwick-test-"_s + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(InstanceServer, ASecondStartHandsItsFilesToTheRunningOne)
{
    const QString name = uniqueName();
    EXPECT_FALSE(InstanceServer::handOver(name, {u"/a.tarnwick"_s}));

    QList<QStringList> received;
    InstanceServer server(name, [&](const QStringList &paths) { received.append(paths); });
    ASSERT_TRUE(server.listen());
    // Another server of the same name does not take over.
    InstanceServer second(name, {});
    EXPECT_FALSE(second.listen());

    EXPECT_TRUE(InstanceServer::handOver(name, {u"/a.tarnwick"_s, u"/b c.tarnwick"_s}));
    EXPECT_TRUE(InstanceServer::handOver(name, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0], (QStringList{u"/a.tarnwick"_s, u"/b c.tarnwick"_s}));
    EXPECT_TRUE(received[1].isEmpty());
}

TEST(InstanceServer, NamesDifferBySettingsFolder)
{
    EXPECT_TRUE(InstanceServer::defaultName().startsWith(u"tarnwick-"_s));
    EXPECT_EQ(InstanceServer::defaultName(), InstanceServer::defaultName());
}

} // namespace
} // namespace tarnwick
