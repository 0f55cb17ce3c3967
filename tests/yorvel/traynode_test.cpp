#include <support/qstringprinter.h>

#include <yorvel/archivedrules.h>
#include <yorvel/bkrequest.h>
#include <yorvel/traynode.h>

#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::KeyedClassTable;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace {

std::shared_ptr<TrayNode> tray(const QString &title)
{
    return std::make_shared<TrayNode>(title);
}

QStringList titles(const BKTreeNode &node)
{
    QStringList result;
    for (const auto &child : node.children())
        result.append(static_cast<const TrayNode &>(*child).title());
    return result;
}

} // namespace

TEST(BKTreeNode, ChildrenKnowTheirParent)
{
    TrayNode root(u"root"_s);
    const auto b = tray(u"b"_s);
    const auto a = tray(u"a"_s);
    root.addChild(b);
    root.insertChild(a, 0);
    root.addChild(tray(u"c"_s));
    EXPECT_EQ(titles(root), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(a->parent(), &root);
    EXPECT_EQ(root.childAtIndex(1), b);
    EXPECT_FALSE(root.childAtIndex(3));

    const auto stranger = tray(u"x"_s);
    root.removeChild(stranger.get());
    EXPECT_EQ(root.childCount(), 3);
    b->removeFromParent();
    EXPECT_EQ(titles(root), (QStringList{u"a"_s, u"c"_s}));
    EXPECT_EQ(b->parent(), nullptr);
    root.removeAllChildren();
    EXPECT_EQ(root.childCount(), 0);
    EXPECT_EQ(a->parent(), nullptr);
}

TEST(BKTreeNode, SortingNeedsAnOrder)
{
    TrayNode trays(u"root"_s);
    const auto z = tray(u"z"_s);
    z->addChild(tray(u"2"_s));
    z->addChild(tray(u"1"_s));
    trays.addChild(z);
    trays.addChild(tray(u"a"_s));
    ASSERT_TRUE(trays.recursiveSortChildren());
    EXPECT_EQ(titles(trays), (QStringList{u"a"_s, u"z"_s}));
    EXPECT_EQ(titles(*z), (QStringList{u"1"_s, u"2"_s}));

    BKTreeNode plain;
    plain.addChild(std::make_shared<BKTreeNode>());
    plain.addChild(std::make_shared<BKTreeNode>());
    const auto sorted = plain.recursiveSortChildren();
    ASSERT_FALSE(sorted);
    EXPECT_EQ(sorted.error().text(), u"-compare not implemented."_s);
}

TEST(BKTreeNode, TraysSurviveAnArchive)
{
    KeyedClassTable classes;
    classes.addFoundationValues();
    addRuleClasses(classes);
    addTrayClasses(classes);
    auto root = std::make_shared<TrayNode>(u"Ready"_s, BKRule::isActiveRule());
    root->setExpandable(true);
    root->setSelected(true);
    root->addChild(tray(u"Child"_s));
    const QByteArray data = KeyedArchive::encode(classes, [&](KeyedEncoder &top) {
        top.encodeObject(u"root", std::shared_ptr<BKTreeNode>(root));
    });
    std::shared_ptr<BKTreeNode> read;
    ASSERT_TRUE(KeyedArchive::decode(data, classes, [&](KeyedDecoder &top) {
        read = top.decodeObjectOf<std::shared_ptr<BKTreeNode>>(u"root").value_or(nullptr);
    }));
    const auto *decoded = dynamic_cast<TrayNode *>(read.get());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->title(), u"Ready"_s);
    EXPECT_TRUE(decoded->expandable());
    EXPECT_FALSE(decoded->selected());
    ASSERT_TRUE(decoded->selectionRule());
    EXPECT_EQ(decoded->selectionRule()->ruleItems().size(), 1u);
    ASSERT_EQ(decoded->childCount(), 1);
    EXPECT_EQ(decoded->childAtIndex(0)->parent(), decoded);
}

TEST(BKTransaction, KeepsItsRequestsInOrder)
{
    auto transaction = BKTransaction::transactionWithUndoTitle(u"Delete"_s);
    const auto insert = BKInsertRequest::insertRequestWithTableName(u"QZPayments"_s, {});
    const auto move = BKMoveFileRequest::moveFileRequestWithSourcePath(u"/a"_s, u"/b"_s);
    const auto remove = BKDeleteRequest::deleteRequestWithTableName(u"QZPayments"_s,
                                                                    {std::make_shared<BKRecord>()});
    EXPECT_FALSE(insert->belongsToTransaction());
    for (const auto &request :
         std::initializer_list<std::shared_ptr<BKRequest>>{insert, move, remove})
        transaction->addRequest(request);
    ASSERT_EQ(transaction->requests().size(), 3u);
    EXPECT_EQ(transaction->requests()[0], insert);
    EXPECT_EQ(transaction->requests()[1], move);
    EXPECT_EQ(transaction->requests()[2], remove);
    for (const auto &request : transaction->requests())
        EXPECT_TRUE(request->belongsToTransaction());
    EXPECT_EQ(move->destinationPath(), u"/b"_s);
    EXPECT_EQ(remove->records().size(), 1u);
    EXPECT_EQ(BKTransaction().undoTitle(), u""_s);
}
