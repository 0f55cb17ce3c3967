/*
 * Checks the phone and scanner section of the preferences, and the sentence that tells why phones
 * cannot reach the server. The fixture stands in for the outside world with lambdas: starting and
 * stopping the server is logged, while finding and choosing an application answer from fields that
 * a test sets beforehand. Choices are made on the widgets and read back from the user defaults,
 * which are cleared around a test because they outlive it. A notice is counted as a message box
 * below the fixture's window.
 */
#include "widgetclicks.h"

#include <platform/userdefaults.h>
#include <preferences/phoneserverproblem.h>
#include <preferences/phonlinkpreferences.h>
#include <resources/localizedstrings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::click;

using Section = PhonlinkPreferences;

class PhonlinkPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Runs before and after a test: before, so that leftovers cannot hide a fallback, and after,
    // so that nothing is passed on to other tests. A key added to the section belongs in this list
    // too.
    static void clear()
    {
        for (const QString &key :
             {Section::phonlinkEnabledKey, Section::scannerPathKey, Section::dialogShownKey})
            defaults().remove(key);
    }
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }

    PreferencesServices services()
    {
        PreferencesServices made;
        made.startPhoneServer = [this] { calls.append(u"start"_s); };
        made.stopPhoneServer = [this] { calls.append(u"stop"_s); };
        // An application counts as found if its name is in installed, and its path is then made
        // up: "Vizbox" becomes "/apps/Vizbox". Otherwise nothing is returned and the popup leaves
        // it out.
        made.findApplication = [this](const QString &name) -> std::optional<QString> {
            if (!installed.contains(name))
                return std::nullopt;
            return u"/apps/"_s + name;
        };
        // Keeps the folder the section proposes and answers with chosen; as long as chosen is
        // unset, this plays a cancelled dialog.
        made.chooseApplication = [this](QWidget *, const QString &folder) {
            offeredFolder = folder;
            return chosen;
        };
        return made;
    }

    /// The section inside a shown window, which carries the notice.
    Section *shownSection()
    {
        auto *layout = new QVBoxLayout(&window);
        auto *section = new Section(services(), &window);
        layout->addWidget(section);
        window.show();
        return section;
    }

    // A separator has no text and shows up as an empty string, so the lists compared below also
    // fix where the separators stand.
    static QStringList titles(const QComboBox *popup)
    {
        QStringList result;
        for (int i = 0; i < popup->count(); ++i)
            result.append(popup->itemText(i));
        return result;
    }

    // The search goes through all levels below the window. The tests do not close the notices, so
    // the number grows by one with a further notice instead of going back to zero.
    qsizetype notices() const { return window.findChildren<QMessageBox *>().size(); }

    QStringList installed;
    QStringList calls;
    std::optional<QString> chosen;
    QString offeredFolder;
    // Declared last and therefore destroyed first: the section in the window goes while the fields
    // its service lambdas refer to still exist.
    QWidget window;
};

TEST_F(PhonlinkPreferencesTest, thePhoneSwitchIsOnByDefaultAndStartsOrStopsTheServer)
{
    Section *section = shownSection();
    QCheckBox *box = section->phonlinkActivateButton();
    EXPECT_TRUE(box->isChecked());
    click(box);
    EXPECT_EQ(defaults().value<bool>(Section::phonlinkEnabledKey), false);
    click(box);
    EXPECT_EQ(defaults().value<bool>(Section::phonlinkEnabledKey), true);
    // The first click switches off and the second on. The list holds nothing before "stop", so
    // building and showing the section did not start the server by itself.
    EXPECT_EQ(calls, (QStringList{u"stop"_s, u"start"_s}));

    defaults().setValue(Section::phonlinkEnabledKey, false);
    // A fresh section reads the stored value, and this one finds the switch off.
    EXPECT_FALSE(Section(services()).phonlinkActivateButton()->isChecked());
}

TEST_F(PhonlinkPreferencesTest, saysOnceWhenThePhoneServiceIsNotAnnounced)
{
    using Announcement = phonlink::ConnectionManager::Announcement;
    // The server counts as running on port 49139, but no daemon is there to announce it. The
    // lambda below describes this variable by reference, so a later change to it is seen at the
    // next call.
    PhoneServerState server{true, 49139, {}, Announcement::NoDaemon, 0};
    std::function<void()> changed;
    PreferencesServices made = services();
    made.phoneServerProblem = [&server] { return describePhoneServerProblem(server); };
    // Instead of watching a server, the callback is kept so that the test can report a change
    // itself, at the moment it chooses.
    made.watchPhoneServer = [&changed](QObject *, std::function<void()> callback) {
        changed = std::move(callback);
    };
    auto *layout = new QVBoxLayout(&window);
    auto *section = new Section(made, &window);
    layout->addWidget(section);
    window.show();
    QLabel *state = section->phonlinkStateLabel();
    // A widget is visible only when the window around it is, which is why the window is shown
    // before this check.
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->text(),
              LocalizedStrings::formatValue(u"phonlink.status.no_daemon"_s, u"49139"_s));

    // The server's state changes: the section follows.
    server.announcement = Announcement::Announced;
    // An empty std::function would throw when called, so the test ends here if the section
    // registered no callback.
    ASSERT_TRUE(changed);
    changed();
    EXPECT_FALSE(state->isVisible());
}

TEST(PhoneServerProblem, isToldOnlyWhenPhonesCannotReachTheService)
{
    using Announcement = phonlink::ConnectionManager::Announcement;
    // An empty expected text means that there is nothing to tell. "Off by choice" and "port taken"
    // are both not running and not announced; the error text alone makes the difference, and it is
    // passed on word for word. A refusal carries its number into the message, so -65548 appears as
    // the text "-65548".
    const struct {
        const char *name;
        PhoneServerState state;
        QString told;
    } cases[] = {
        {"off by choice", {false, 4242, {}, Announcement::Off, 0}, {}},
        {"announced", {true, 4242, {}, Announcement::Announced, 0}, {}},
        {"still announcing", {true, 4242, {}, Announcement::Announcing, 0}, {}},
        {"port taken",
         {false, 4242, u"Adresse wird bereits verwendet"_s, Announcement::Off, 0},
         LocalizedStrings::formatTwoValues(u"phonlink.status.port_unusable"_s, u"4242"_s,
                                           u"Adresse wird bereits verwendet"_s)},
        {"no daemon",
         {true, 4242, {}, Announcement::NoDaemon, 0},
         LocalizedStrings::formatValue(u"phonlink.status.no_daemon"_s, u"4242"_s)},
        {"refused",
         {true, 4242, {}, Announcement::Failed, -65548},
         LocalizedStrings::formatTwoValues(u"phonlink.status.not_announced"_s, u"4242"_s,
                                           u"-65548"_s)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describePhoneServerProblem(c.state), c.told);
    }
}

TEST_F(PhonlinkPreferencesTest, listsTheApplicationsFoundAfterNone)
{
    // The two fixed texts are read from a popup without applications, where the items are none, a
    // separator and the choice of another one. This keeps the test independent of their wording.
    const QString none = Section(services()).penApplicationsButton()->itemText(0);
    const QString choose = Section(services()).penApplicationsButton()->itemText(2);
    EXPECT_EQ(titles(Section(services()).penApplicationsButton()),
              (QStringList{none, QString(), choose}));
    EXPECT_EQ(Section(services()).penApplicationsButton()->currentIndex(), 0);

    installed = {u"Stylora"_s, u"Vizbox"_s};
    Section section(services());
    // The applications come in the section's own order, not in that of the installed list: Vizbox
    // stands before Stylora although it was added second.
    EXPECT_EQ(titles(section.penApplicationsButton()),
              (QStringList{none, u"Vizbox"_s, u"Stylora"_s, QString(), choose}));
    EXPECT_EQ(section.penApplicationsButton()->currentIndex(), 0);

    defaults().setValue(Section::scannerPathKey, u"/apps/Stylora"_s);
    // The stored path was changed behind the section's back, so the popup must be told to reload.
    // "/apps/Stylora" then matches the third item, index 2.
    section.reloadApplicationsMenu();
    EXPECT_EQ(section.penApplicationsButton()->currentIndex(), 2);
}

TEST_F(PhonlinkPreferencesTest, aChoiceIsStoredAndTheNoticeShowsOncePerRun)
{
    installed = {u"Stylora"_s, u"Vizbox"_s};
    Section *section = shownSection();
    QComboBox *popup = section->penApplicationsButton();

    // Choosing "none" again changes nothing and tells nothing.
    QTest::keyClick(popup, Qt::Key_Home);
    EXPECT_FALSE(defaults().contains(Section::scannerPathKey));
    EXPECT_EQ(notices(), 0);

    // Down moves from none at index 0 to Vizbox at index 1. What is stored is the path from the
    // lookup, not the name shown.
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(defaults().value<QString>(Section::scannerPathKey), u"/apps/Vizbox"_s);
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(defaults().value<bool>(Section::dialogShownKey), true);

    // The second choice is stored like the first, but the flag set with the first notice holds
    // back another.
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(defaults().value<QString>(Section::scannerPathKey), u"/apps/Stylora"_s);
    EXPECT_EQ(notices(), 1);

    // Going back to none removes the key instead of storing an empty path.
    QTest::keyClick(popup, Qt::Key_Home);
    EXPECT_FALSE(defaults().contains(Section::scannerPathKey));

    // The next launch forgets that the notice was shown.
    defaults().remove(Section::dialogShownKey);
    // The choice is made without the popup here, and with the flag gone the notice comes again, in
    // addition to the first one.
    section->selectScannerApplication(u"/apps/Vizbox"_s);
    EXPECT_EQ(notices(), 2);
}

TEST_F(PhonlinkPreferencesTest, anApplicationChosenElsewhereStandsOnTopOfTheList)
{
    defaults().setValue(Section::scannerPathKey, u"/opt/scan/old"_s);
    // With the flag already set, no notice opens during this test.
    defaults().setValue(Section::dialogShownKey, true);
    Section *section = shownSection();
    QComboBox *popup = section->penApplicationsButton();
    // The path matches no application found, so it gets an item of its own on top, named after its
    // last part: "/opt/scan/old" reads "old".
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(popup->currentText(), u"old"_s);

    // A cancelled choice keeps the stored application and shows it again.
    QTest::keyClick(popup, Qt::Key_End);
    // End reaches the last item, which opens the chooser. It is offered the folder of the stored
    // application, and as chosen is still unset the choice counts as cancelled.
    EXPECT_EQ(offeredFolder, u"/opt/scan"_s);
    EXPECT_EQ(defaults().value<QString>(Section::scannerPathKey), u"/opt/scan/old"_s);
    EXPECT_EQ(popup->currentText(), u"old"_s);

    chosen = u"/usr/local/bin/scanner"_s;
    QTest::keyClick(popup, Qt::Key_End);
    EXPECT_EQ(defaults().value<QString>(Section::scannerPathKey), u"/usr/local/bin/scanner"_s);
    EXPECT_EQ(popup->currentIndex(), 0);
    // The five items are scanner, a separator, none, a separator and the choice of another one.
    // Had the old application stayed, there would be more than five.
    EXPECT_EQ(popup->currentText(), u"scanner"_s);
    // The application, a separator below it, and the fixed items: the old one is gone.
    EXPECT_EQ(popup->count(), 5);
    EXPECT_EQ(popup->findText(u"old"_s), -1);
}

} // namespace
} // namespace tarnwick
