/*
 * These tests check that help topics lead to real pages, both in the bundled book and in one named
 * in the settings. The manager gets two recording callbacks, so a test sees whether an address
 * went to the browser or to the help window without either being opened. Two tests go beyond the
 * manager: one scans the program's sources for the topics they name and loads each page, the other
 * compares the two translations and follows the links between pages.
 */
#include <support/testenvironment.h>

#include <ui/helpmanager.h>
#include <ui/helpwindow.h>
#include <platform/userdefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class Help : public ::testing::Test {
protected:
    // The order of these members matters: the defaults file lies in the folder, and the manager
    // uses the defaults and records into the lists. Members are constructed in this order and
    // destroyed in reverse. Each test gets a fresh fixture, so the lists start empty.
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    QList<QUrl> browsed;
    QList<QUrl> shown;
    HelpManager help{defaults,
                     [this](const QUrl &address) {
                         browsed.append(address);
                         return true;
                     },
                     [this](const QUrl &address) { shown.append(address); }};
};

/// Every anchor the program's sources hand to a help opener.
QSet<QString> anchorsNamedInTheCode()
{
    const QString root = test::fixturesFolder() + u"/../.."_s;
    // Finds only calls with a literal topic, such as openHelpAnchor(u"csvImport"_s), and captures
    // the name. Topics passed in a variable or as {} aren't seen.
    const QRegularExpression call(u"(?:openHelpAnchor|opener)\\(u\"(\\w+)\"_s\\)"_s);
    QSet<QString> anchors;
    QDirIterator files(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Build folders are skipped by prefix, which also covers names like build-debug. Tests are
        // skipped because they name topics that don't exist on purpose.
        if (relative.startsWith(u"build"_s) || relative.startsWith(u"tests/"_s))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        auto matches = call.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext())
            anchors.insert(matches.next().captured(1));
    }
    return anchors;
}

// Qt may keep an anchor's name on the format of a block or on that of a text fragment inside it,
// so both places are searched.
bool documentHasAnchor(const QTextDocument &document, const QString &anchor)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.charFormat().anchorNames().contains(anchor))
            return true;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().anchorNames().contains(anchor))
                return true;
    }
    return false;
}

TEST_F(Help, TheBookThatComesWithTheProgramOpensInTheHelpWindow)
{
    help.setLanguage(u"en"_s);
    help.openHelpAnchor({});
    help.openHelpAnchor(u"csvImport"_s);
    help.openHelpAnchor(u"noSuchTopic"_s);
    EXPECT_TRUE(browsed.isEmpty());
    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0), QUrl(u"qrc:/help/en/index.html"_s));
    EXPECT_EQ(shown.at(1), QUrl(u"qrc:/help/en/csvimport.html#csvImport"_s));
    EXPECT_EQ(shown.at(2), shown.at(0)) << "an unknown topic leads to the start page";

    help.setLanguage(u"de"_s);
    EXPECT_EQ(help.anchorAddress(u"editDebitAccount"_s),
              QUrl(u"qrc:/help/de/debitaccount.html#editDebitAccount"_s));
    // A language without a book falls back to the English one.
    help.setLanguage(u"fr"_s);
    EXPECT_EQ(help.anchorAddress({}), QUrl(u"qrc:/help/en/index.html"_s));
}

TEST_F(Help, EveryAnchorTheCodeNamesLeadsToItsTopicInBothLanguages)
{
    const QSet<QString> anchors = anchorsNamedInTheCode();
    // The scan itself must find the callers it was written for.
    ASSERT_TRUE(anchors.contains(u"csvImport"_s)) << "source folder not found?";
    ASSERT_TRUE(anchors.contains(u"editDebitAccount"_s));
    HelpWindow window;
    for (const QString &language : {u"en"_s, u"de"_s}) {
        help.setLanguage(language);
        for (const QString &anchor : anchors) {
            SCOPED_TRACE((language + u' ' + anchor).toStdString());
            const QUrl address = help.anchorAddress(anchor);
            // An unknown topic leads to the start page without a fragment, so this line catches a
            // topic missing from the manager before the page is loaded.
            EXPECT_EQ(address.fragment(), anchor);
            window.showPage(address);
            EXPECT_EQ(window.browser()->source(), address);
            // The address alone doesn't prove the target exists; the loaded page must really
            // contain the anchor.
            EXPECT_TRUE(documentHasAnchor(*window.browser()->document(), anchor));
            EXPECT_FALSE(window.browser()->toPlainText().trimmed().isEmpty());
        }
    }
}

TEST_F(Help, EveryPageHasItsTranslationAndEveryLinkItsPage)
{
    const QStringList english = QDir(HelpManager::bundledBookFolder(u"en"_s)).entryList();
    const QStringList german = QDir(HelpManager::bundledBookFolder(u"de"_s)).entryList();
    // entryList() sorts by name, so equal lists mean that both books have the same files.
    EXPECT_EQ(english, german);
    EXPECT_TRUE(english.contains(u"index.html"_s));
    // Captures a target up to the first quote, # or colon, so a link to csvimport.html#csvImport
    // is checked as csvimport.html. Links that start with # stay on their page and aren't matched.
    const QRegularExpression link(u"href=\"([^\"#:]+)"_s);
    for (const QString &language : {u"en"_s, u"de"_s}) {
        const QDir book(HelpManager::bundledBookFolder(language));
        for (const QString &page : book.entryList()) {
            QFile file(book.filePath(page));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            auto links = link.globalMatch(QString::fromUtf8(file.readAll()));
            while (links.hasNext()) {
                const QString target = links.next().captured(1);
                EXPECT_TRUE(QFile::exists(book.filePath(target)))
                    << (language + u'/' + page + u" -> "_s + target).toStdString();
            }
        }
    }
}

TEST_F(Help, ABookNamedInTheSettingsOpensInTheBrowserAtTheAnchor)
{
    // The path contains a blank, so the checks below compare local file names and not encoded
    // address text. The file is never created, as only the address matters here.
    const QString book = folder.filePath(u"Tarnwick Hilfe/index.html"_s);
    defaults.setValue(HelpManager::bookNameKey(), book);
    help.openHelpAnchor(u"csvImport"_s);
    help.openHelpAnchor({});
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(browsed.size(), 2);
    EXPECT_TRUE(browsed.at(0).isLocalFile());
    EXPECT_EQ(browsed.at(0).toLocalFile(), book);
    EXPECT_EQ(browsed.at(0).fragment(), u"csvImport"_s);
    EXPECT_EQ(browsed.at(1), QUrl::fromLocalFile(book));
    // An empty topic must give the bare file address, without even an empty fragment.
    EXPECT_FALSE(browsed.at(1).hasFragment());

    // A name without a folder is looked for beside the program.
    defaults.setValue(HelpManager::bookNameKey(), u"help/index.html"_s);
    EXPECT_EQ(help.anchorAddress(u"editDebitAccount"_s).toLocalFile(),
              QDir(QCoreApplication::applicationDirPath()).filePath(u"help/index.html"_s));
}

} // namespace
} // namespace tarnwick
