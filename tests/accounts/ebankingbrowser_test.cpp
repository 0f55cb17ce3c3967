/*
 * Checks which program an account may start for e-banking: programFor() returns a path only if
 * rememberChosen() recorded that program on this computer and it can still be executed, and an
 * empty string otherwise. The choice lives in the shared user defaults, so the test removes it
 * before and after.
 */
#include <accounts/ebankingbrowser.h>
#include <platform/userdefaults.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(EbankingBrowser, StartsOnlyAProgramChosenOnThisComputer)
{
    platform::UserDefaults::standard().remove(EbankingBrowser::chosenKey);
    QTemporaryDir folder;
    const QString program = folder.filePath(u"browser"_s);
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    ASSERT_TRUE(
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString link = folder.filePath(u"link"_s);
    ASSERT_TRUE(QFile::link(program, link));

    // A document that names a program, even an existing one, starts nothing by itself.
    EXPECT_EQ(EbankingBrowser::programFor(program), QString());
    EXPECT_EQ(EbankingBrowser::programFor(u"/bin/sh"_s), QString());

    // The choice is made through a link but holds for the program behind it, and asking with
    // either path gives the program itself.
    EbankingBrowser::rememberChosen(link);
    EXPECT_EQ(EbankingBrowser::programFor(program), program);
    EXPECT_EQ(EbankingBrowser::programFor(link), program);
    EXPECT_EQ(EbankingBrowser::programFor(u"/bin/sh"_s), QString());
    EXPECT_EQ(EbankingBrowser::programFor({}), QString());

    // Chosen once, but no longer a program.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    // Being remembered is not enough: the execute permission is checked again at each question.
    EXPECT_EQ(EbankingBrowser::programFor(program), QString());
    platform::UserDefaults::standard().remove(EbankingBrowser::chosenKey);
}

} // namespace
} // namespace tarnwick
