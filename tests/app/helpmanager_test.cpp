/*
 * Checks how a help anchor becomes an address: the book's place comes from the user defaults, and
 * the anchor is added to it as a fragment. The fixture's opener only records each address and
 * reports success, so a test reads from the list what would have opened.
 */
#include <app/helpmanager.h>
#include <platform/userdefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Help : public ::testing::Test {
protected:
    // The order matters: the defaults' file lies in the folder and the manager takes the defaults,
    // so each member needs the one before it.
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    QList<QUrl> opened;
    HelpManager help{defaults, [this](const QUrl &address) {
                         opened.append(address);
                         return true;
                     }};
};

TEST_F(Help, WithoutAHelpBookNothingOpens)
{
    help.openHelpAnchor(u"csvImport"_s);
    help.openHelpAnchor({});
    // An empty book name counts as no book, just as the unset key did above.
    defaults.setValue(HelpManager::bookNameKey(), QString());
    help.openHelpAnchor(u"editDebitAccount"_s);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Help, AnAnchorOpensAsAPlaceInTheHelpBook)
{
    const QString book = folder.filePath(u"Tarnwick Hilfe/index.html"_s);
    defaults.setValue(HelpManager::bookNameKey(), book);
    help.openHelpAnchor(u"csvImport"_s);
    help.openHelpAnchor({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened.at(0).isLocalFile());
    EXPECT_EQ(opened.at(0).toLocalFile(), book);
    EXPECT_EQ(opened.at(0).fragment(), u"csvImport"_s);
    EXPECT_EQ(opened.at(1), QUrl::fromLocalFile(book));
    EXPECT_FALSE(opened.at(1).hasFragment());

    // A name without a folder is looked for beside the program.
    defaults.setValue(HelpManager::bookNameKey(), u"help/index.html"_s);
    EXPECT_EQ(help.anchorAddress(u"editDebitAccount"_s)->toLocalFile(),
              QDir(QCoreApplication::applicationDirPath()).filePath(u"help/index.html"_s));
}

} // namespace
} // namespace tarnwick
