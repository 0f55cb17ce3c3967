#include <ui/alertdescription.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

QStringList titles(const QMessageBox &alert)
{
    QStringList result;
    for (const QAbstractButton *button : alert.buttons())
        result.append(button->text());
    return result;
}

TEST(AlertDescription, MakesTheAlertWithButtonsInOrderAndTheFirstAsDefault)
{
    const AlertDescription description{u"Delete?"_s,
                                       u"This cannot be undone."_s,
                                       AlertDescription::Style::critical,
                                       {u"OK"_s, u"Cancel"_s, u"Later"_s}};
    const auto alert = makeAlert(description);
    EXPECT_EQ(alert->text(), u"Delete?"_s);
    EXPECT_EQ(alert->informativeText(), u"This cannot be undone."_s);
    EXPECT_EQ(alert->icon(), QMessageBox::Critical);
    ASSERT_EQ(titles(*alert), (QStringList{u"OK"_s, u"Cancel"_s, u"Later"_s}));
    EXPECT_EQ(static_cast<QAbstractButton *>(alert->defaultButton()), alert->buttons().first());

    QTimer::singleShot(0, alert.get(), [&alert] { alert->buttons().at(1)->click(); });
    EXPECT_EQ(runModalAlert(*alert), 1);
}

TEST(AlertDescription, MapsStylesAndGivesOneOKButtonWhenNoneIsNamed)
{
    const struct {
        AlertDescription::Style style;
        QMessageBox::Icon icon;
    } cases[] = {
        {AlertDescription::Style::warning, QMessageBox::Warning},
        {AlertDescription::Style::informational, QMessageBox::Information},
        {AlertDescription::Style::critical, QMessageBox::Critical},
    };
    for (const auto &c : cases) {
        const auto alert = makeAlert(AlertDescription{QString(), QString(), c.style, {}});
        EXPECT_EQ(alert->icon(), c.icon);
        EXPECT_TRUE(alert->text().isEmpty());
        EXPECT_TRUE(alert->informativeText().isEmpty());
        ASSERT_EQ(alert->buttons().size(), 1);
        EXPECT_EQ(alert->standardButton(alert->buttons().first()), QMessageBox::Ok);
        EXPECT_EQ(alertAnswer(*alert), -1);
        alert->buttons().first()->click();
        EXPECT_EQ(alertAnswer(*alert), 0);
    }
}

} // namespace
} // namespace tarnwick
