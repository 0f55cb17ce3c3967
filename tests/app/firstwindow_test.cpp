/*
 * Checks which window FirstWindow picks for a document's accounts. The accounts are written to a
 * document on a temporary store and read back with fetchDebitAccounts(), so the order of that
 * fetch is tested along with the decision.
 */
#include <app/document.h>
#include <app/firstwindow.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class FirstWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.configurePersistentStore(folder.filePath(u"a.tarnwick"_s)));
    }
    DebitAccount *account(const QString &name, bool done)
    {
        auto *made = document.managedObjectContext()->insert<DebitAccount>(u"DebitAccount"_s);
        made->setName(name);
        made->setIsDone(done);
        return made;
    }
    FirstWindow decide()
    {
        const auto accounts = document.fetchDebitAccounts();
        EXPECT_TRUE(accounts.has_value());
        // A failed fetch is reported above and then treated as an empty list.
        return FirstWindow::forAccounts(accounts.value_or(QList<DebitAccount *>()));
    }

    QTemporaryDir folder;
    // Declared after the folder, so it is destroyed first, while its file still exists.
    Document document{DocumentServices{}};
};

TEST_F(FirstWindowTest, AnEmptyDocumentSetsUpANewAccount)
{
    const FirstWindow first = decide();
    EXPECT_EQ(first.kind, FirstWindow::Kind::newAccountSetUp);
    EXPECT_EQ(first.account, nullptr);
}

TEST_F(FirstWindowTest, TheAccountLastByNameDecides)
{
    // A is done and B is not: were A to decide, the answer would be the main window.
    account(u"A"_s, true);
    DebitAccount *b = account(u"B"_s, false);
    FirstWindow first = decide();
    EXPECT_EQ(first.kind, FirstWindow::Kind::accountSetUp);
    EXPECT_EQ(first.account, b);

    b->setIsDone(true);
    first = decide();
    EXPECT_EQ(first.kind, FirstWindow::Kind::main);
}

} // namespace
} // namespace tarnwick
