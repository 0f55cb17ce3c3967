#include "mainwindowfixture.h"

#include <mainwindow/layoutpresetswindowcontroller.h>
#include <model/documentmodel.h>
#include <model/tablelayout.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(LayoutPresetNames, CountOnFromATrailingNumberToAFreeName)
{
    const struct {
        const char *name;
        QStringList used;
        const char *copy;
    } cases[] = {
        {"Report", {u"Report"_s, u"Report 1"_s}, "Report 2"},
        {"Report 7", {u"Report 7"_s}, "Report 8"},
        {"Report 7", {u"Report 7"_s, u"Report 8"_s}, "Report 9"},
        {"2024", {u"2024"_s}, "2025"},
        {"", {}, "1"},
        {"Report 9223372036854775807", {}, "Report 9223372036854775807 1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSet<QString> used(c.used.cbegin(), c.used.cend());
        EXPECT_EQ(duplicatePresetName(QString::fromUtf8(c.name), used), QString::fromUtf8(c.copy));
    }
    // Copies made together get names of their own.
    QSet<QString> used{u"Report"_s, u"Report 1"_s};
    EXPECT_EQ(duplicatePresetName(u"Report"_s, used), u"Report 2"_s);
    EXPECT_EQ(duplicatePresetName(u"Report 1"_s, used), u"Report 3"_s);
}

class LayoutPresetsWindowTest : public test::InMemoryDocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openDocument(false));
        TableLayout::defaultLayout(*context);
        for (const QString &name : {u"Budget"_s, u"Report"_s}) {
            TableLayout *preset = TableLayout::insertNew(*context, true);
            preset->setName(name);
        }
        window = std::make_unique<LayoutPresetsWindowController>();
        list()->setManagedObjectContext(context.get());
        list()->setAlertPresenter([this](const AlertDescription &alert) { alerts.append(alert); });
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        InMemoryDocumentTest::TearDown();
    }

    LayoutPresetsViewController *list() const { return window->listController(); }
    QStringList names() const
    {
        QStringList texts;
        for (const TableLayout *preset : list()->arrangedPresets())
            texts.append(preset->name().value_or(QString()));
        return texts;
    }
    void selectRow(int row) const
    {
        list()->tableView()->selectionModel()->select(list()->tableView()->model()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    }

    std::unique_ptr<LayoutPresetsWindowController> window;
    QList<AlertDescription> alerts;
};

TEST_F(LayoutPresetsWindowTest, ListsRenamesDuplicatesAndRemovesPresets)
{
    EXPECT_EQ(names(), (QStringList{u"Budget"_s, u"Report"_s}))
        << "the default layout is not listed";
    QAction *duplicate = window->toolbarAction(u"duplicateAction"_s);
    EXPECT_FALSE(duplicate->isEnabled());

    // Renaming to another preset's name is refused; to its own name, trimmed, accepted.
    QAbstractItemModel *model = list()->tableView()->model();
    EXPECT_FALSE(model->setData(model->index(0, 0), u"Report "_s));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().messageText,
              LocalizedStrings::lookup(u"layout_presets.duplicate_alert.title"_s));
    EXPECT_TRUE(model->setData(model->index(0, 0), u"\tBudget "_s));
    EXPECT_EQ(names().first(), u"Budget"_s);

    selectRow(1);
    ASSERT_TRUE(duplicate->isEnabled());
    duplicate->trigger();
    EXPECT_EQ(names(), (QStringList{u"Budget"_s, u"Report"_s, u"Report 1"_s}));
    EXPECT_EQ(list()->selectedPresets().first()->columns().size(), 12);

    // Delete removes the selection from the document; without a selection it only beeps.
    QTest::keyClick(list()->tableView(), Qt::Key_Delete);
    EXPECT_EQ(names(), (QStringList{u"Budget"_s, u"Report"_s}));
    list()->tableView()->clearSelection();
    QTest::keyClick(list()->tableView(), Qt::Key_Delete);
    EXPECT_EQ(names().size(), 2);
    EXPECT_EQ(TableLayout::presets(*context).size(), 2);

    // The context menu works on the clicked row outside the selection.
    selectRow(0);
    std::unique_ptr<QMenu> menu(list()->buildContextMenu(1));
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(0)->text(), LocalizedStrings::lookup(u"payments.duplicate"_s));
    menu->actions().at(2)->trigger();
    EXPECT_EQ(names(), QStringList{u"Budget"_s});
    menu.reset(list()->buildContextMenu(-1));
    EXPECT_TRUE(menu->actions().isEmpty());

    // A preset saved elsewhere shows up once the change is processed.
    TableLayout::insertNew(*context, false)->setName(u"Archiv"_s);
    context->processPendingChanges();
    EXPECT_EQ(names(), (QStringList{u"Archiv"_s, u"Budget"_s}));
}

} // namespace
} // namespace tarnwick
