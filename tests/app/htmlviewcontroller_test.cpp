/*
 * Builds the program's help pages and its about window and reads back the text they show. The
 * pages come from the program's resources, with the file chosen by page name and language, and
 * showing the version information also settles whether it is still due.
 */
#include <app/htmlviewcontroller.h>
#include <masterdata/version.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QLabel>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(Pages, CreditsAndVersionInformationComeWithTheProgram)
{
    EXPECT_TRUE(hasVersionInfo());
    CreditsViewController credits;
    EXPECT_EQ(credits.windowTitle(), LocalizedStrings::lookup(u"general.menu.help.credits"_s));
    EXPECT_TRUE(credits.htmlView()->toPlainText().contains(u"Qt 6"_s));
    // Loading a second time has to end at the same page, so the source is noted before and
    // compared after.
    const QUrl shown = credits.htmlView()->source();
    credits.loadContent();
    EXPECT_EQ(credits.htmlView()->source(), shown);

    // The standard defaults are shared by the whole process, so an earlier test may have left a
    // version there. Without the key the information is due, and once the page has been made it is
    // due no longer.
    platform::UserDefaults::standard().remove(u"version_info.last_version"_s);
    EXPECT_TRUE(isVersionInfoDue());
    VersionInfoViewController info;
    EXPECT_EQ(info.windowTitle(), LocalizedStrings::lookup(u"version_info.window_title"_s));
    EXPECT_FALSE(info.htmlView()->toPlainText().isEmpty());
    EXPECT_FALSE(isVersionInfoDue());
}

TEST(Pages, ReleaseNotesShowTheNotesThatComeWithTheProgram)
{
    ReleaseNotesViewController notes;
    EXPECT_EQ(notes.windowTitle(), LocalizedStrings::lookup(u"general.menu.help.release_notes"_s));
    EXPECT_EQ(notes.htmlName(), u"ReleaseNotes"_s);
    const QString text = notes.htmlView()->toPlainText();
    EXPECT_TRUE(text.contains(u"Tarnwick 2.0"_s)) << text.toStdString();
    VersionInfoViewController info;
    EXPECT_NE(text, info.htmlView()->toPlainText());

    // A translation is taken where there is one; other languages read the English notes.
    EXPECT_EQ(HTMLViewController::resourcePath(u"ReleaseNotes"_s, u"de"_s),
              u":/pages/ReleaseNotes.de.html"_s);
    // There is no French file, so the name without a language is given.
    EXPECT_EQ(HTMLViewController::resourcePath(u"ReleaseNotes"_s, u"fr"_s),
              u":/pages/ReleaseNotes.html"_s);
    EXPECT_EQ(HTMLViewController::resourcePath(u"credits"_s, u"de"_s),
              u":/pages/credits.de.html"_s);
    // The tests run in Swiss German: the version information reads German.
    EXPECT_TRUE(info.htmlView()->toPlainText().contains(u"Zahlungen lassen sich"_s))
        << info.htmlView()->toPlainText().toStdString();
}

TEST(Pages, AboutShowsNameVersionAndInformation)
{
    AboutWindow about;
    QStringList texts;
    // Collects every label by type, so the checks hold wherever the window places the version and
    // the information.
    for (const QLabel *label : about.findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(LocalizedStrings::formatValue(u"about.version"_s, appVersion())));
    EXPECT_TRUE(texts.contains(LocalizedStrings::lookup(u"about.information"_s)));
}

} // namespace
} // namespace tarnwick
