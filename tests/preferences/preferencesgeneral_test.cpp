/*
 * Checks that the save dialog check box and its stored user default follow each other: clicks
 * write the default, and a newly built pane reads it. The defaults store is shared by the whole
 * process, so the key is removed before and after each test.
 */
#include "widgetclicks.h"

#include <platform/userdefaults.h>
#include <preferences/preferencesgeneralviewcontroller.h>

#include <QCheckBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::click;

const QString prepareKey = PreferencesGeneralViewController::prepareShowSaveDialogKey;

class PreferencesGeneralTest : public ::testing::Test {
protected:
    void SetUp() override { defaults().remove(prepareKey); }
    void TearDown() override { defaults().remove(prepareKey); }
    static platform::UserDefaults &defaults() { return platform::UserDefaults::standard(); }
};

TEST_F(PreferencesGeneralTest, theSaveDialogSwitchFollowsTheCheckBox)
{
    PreferencesGeneralViewController pane{PreferencesServices{}};
    QCheckBox *box = pane.prepareSaveAlertButton();
    EXPECT_FALSE(box->isChecked());
    // Building the pane and reading the box must leave the key absent, not store false.
    EXPECT_FALSE(defaults().contains(prepareKey));

    pane.show();
    click(box);
    EXPECT_EQ(defaults().value<bool>(prepareKey), true);
    click(box);
    EXPECT_EQ(defaults().value<bool>(prepareKey), false);

    defaults().setValue(prepareKey, true);
    EXPECT_TRUE(PreferencesGeneralViewController(PreferencesServices{})
                    .prepareSaveAlertButton()
                    ->isChecked());
}

} // namespace
} // namespace tarnwick
