#include "wizardfixture.h"

#include <import/importreport.h>
#include <importwizard/importenvironment.h>
#include <importwizard/loadoldreportviewcontroller.h>
#include <resources/localizedstrings.h>

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

QList<ImportReport::Entry> twoEntries()
{
    return {{ImportReport::Kind::payment, ImportReport::Outcome::leftOut,
             u"Muster AG, 120.50 CHF, 2024-05-01"_s, u"its account was removed."_s},
            {ImportReport::Kind::debitAccount, ImportReport::Outcome::changed, u"Haupt"_s,
             u"its amount could not be read."_s}};
}

TEST(LoadOldReportViewController, ListsTheRecordsOnTheLastScreenAndSavesThemAsText)
{
    Wizard wizard;
    // The report takes the place of the screen the import ended on, under the source's title.
    wizard.router->show(std::make_unique<StandInScreen>(u"progress"_s), Replacing::No);
    wizard.settle();
    int closed = 0;
    ImportEnvironment::showReportScreen(wizard.navigation.get(), twoEntries(),
                                        [&closed] { ++closed; });
    wizard.settle();

    auto *screen = qobject_cast<LoadOldReportViewController *>(wizard.navigation->topController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(wizard.navigation->window()->windowTitle(),
              u"Prefix \u2013 "_s + LocalizedStrings::lookup(u"load_old.report.window_title"_s));
    ASSERT_EQ(screen->list()->count(), 2);
    const QString first = screen->list()->item(0)->text();
    EXPECT_TRUE(first.startsWith(ImportReport::kindName(ImportReport::Kind::payment)))
        << first.toStdString();
    EXPECT_TRUE(first.contains(u"Muster AG, 120.50 CHF, 2024-05-01"_s));
    EXPECT_TRUE(first.contains(u"its account was removed."_s));
    // The document is open by now: there is no way back into the conversion.
    EXPECT_FALSE(screen->shouldGoBack());

    QTemporaryDir folder;
    const QString path = folder.filePath(u"report.txt"_s);
    QString proposed;
    screen->setChooseFile([&](const QString &offered) {
        proposed = offered;
        return path;
    });
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(proposed.endsWith(LocalizedStrings::lookup(u"load_old.report.file_name"_s)));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.startsWith(LocalizedStrings::lookup(u"load_old.report.header"_s)));
    EXPECT_TRUE(text.contains(first + u'\n'));
    EXPECT_TRUE(text.contains(screen->list()->item(1)->text() + u'\n'));

    // A place that cannot be written says so and keeps the screen.
    screen->setChooseFile(
        [&](const QString &) { return folder.filePath(u"missing/report.txt"_s); });
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(screen->statusLabel()->text().startsWith(
        LocalizedStrings::lookup(u"load_old.report.save_error"_s)));
    // Cancelling the panel writes nothing.
    screen->setChooseFile([](const QString &) { return QString(); });
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 0);

    QTest::mouseClick(screen->doneButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

TEST(LoadOldReportViewController, WithoutAWizardTheReportClosesAtOnce)
{
    int closed = 0;
    ImportEnvironment::showReportScreen(nullptr, twoEntries(), [&closed] { ++closed; });
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace tarnwick::test
