#include "mainwindowfixture.h"

#include <mainwindow/layoutpresetsmenudelegate.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentsgroupsviewcontroller.h>
#include <mainwindow/paymentslistviewcontroller.h>
#include <mainwindow/paymentstablemodel.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/organisingentities.h>
#include <model/tablelayout.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class LayoutPresetsTest : public test::MainPageTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openDocument(false));
        account = debitAccount(u"Hauptkonto"_s);
    }

    void openWindow()
    {
        window = std::make_unique<MainPageWindowController>();
        window->setManagedObjectContext(context.get());
        window->show();
        QCoreApplication::processEvents();
    }

    /// Selects the sidebar row of \a group.
    void selectGroup(SidebarGroup group) const
    {
        const QList<PaymentsGroupsViewController::Item> &items =
            window->groupsController()->items();
        for (int row = 0; row < items.size(); ++row)
            if (items.at(row) == PaymentsGroupsViewController::Item::ofGroup(group))
                window->groupsController()->selectRow(row);
    }

    QHeaderView &header() const
    {
        return *window->listController()->tableView()->horizontalHeader();
    }
    static int column(const char *id)
    {
        return PaymentsTableModel::column(QString::fromLatin1(id));
    }

    QStringList storedIds(const TableLayout &layout) const
    {
        QStringList ids;
        for (const TableLayoutColumn *stored : layout.columns())
            ids.append(stored->id().value_or(QString()));
        return ids;
    }

    DebitAccount *account = nullptr;
};

TEST_F(LayoutPresetsTest, TheDefaultLayoutIsMadeOnceAndGroupPlacesMove)
{
    TableLayout *standard = TableLayout::defaultLayout(*context);
    EXPECT_EQ(TableLayout::defaultLayout(*context), standard);
    const QList<TableLayoutColumn *> columns = standard->columns();
    EXPECT_EQ(columns.size(), 12);
    EXPECT_EQ(std::count_if(columns.cbegin(), columns.cend(),
                            [](const TableLayoutColumn *c) { return c->isDisplayed(); }),
              7);
    EXPECT_TRUE(TableLayout::presets(*context).isEmpty()) << "the default layout is no preset";

    TableLayout *first = TableLayout::insertNew(*context, false);
    TableLayout *second = TableLayout::insertNew(*context, false);
    first->assign(SidebarGroup::payments, account);
    first->assign(SidebarGroup::payments, nullptr);
    second->assign(SidebarGroup::payments, account);
    EXPECT_FALSE(first->isAssigned(SidebarGroup::payments, account));
    EXPECT_TRUE(first->isAssigned(SidebarGroup::payments, nullptr));
    EXPECT_TRUE(second->isAssigned(SidebarGroup::payments, account));
    EXPECT_EQ(TableLayoutPaymentGroup::fetch(rawGroup(SidebarGroup::payments), account, *context)
                  ->layout(),
              second);

    first->setDisplayName(u" \tBericht  "_s);
    EXPECT_EQ(first->name(), u"Bericht"_s);
    TableLayout *copy = standard->duplicateLayout();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isDefault());
    EXPECT_EQ(storedIds(*copy), storedIds(*standard));
}

TEST_F(LayoutPresetsTest, SavingAPresetKeepsTheColumnsAndChoosingItBringsThemBack)
{
    openWindow();
    selectGroup(SidebarGroup::payments);
    ASSERT_TRUE(window->groupsController()->selectedItem());

    // The user shows the message column, moves it to the front and narrows the amount.
    header().setSectionHidden(column("message"), false);
    header().moveSection(header().visualIndex(column("message")), 1);
    header().resizeSection(column("amount"), 95);
    CreateLayoutPresetViewController *sheet = window->saveAlternatePreset();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setText(u"  Budget \n"_s);
    sheet->doneButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->createPresetSheet(), nullptr);

    const QList<TableLayout *> presets = TableLayout::presets(*context);
    ASSERT_EQ(presets.size(), 1);
    TableLayout *budget = presets.first();
    EXPECT_EQ(budget->name(), u"Budget"_s);
    EXPECT_EQ(storedIds(*budget).value(0), u"message"_s);
    EXPECT_EQ(budget->columns().size(), 12) << "the status column is not stored";
    EXPECT_TRUE(budget->isAssigned(SidebarGroup::payments, nullptr));

    // The menu lists the default entry and the preset tied to this row, checked.
    window->presetsMenu()->aboutToShow();
    QList<QAction *> entries = window->presetsMenu()->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0)->text(), LocalizedStrings::lookup(u"layout_presets.default"_s));
    EXPECT_TRUE(entries.at(1)->isSeparator());
    EXPECT_EQ(entries.at(2)->text(), u"Budget"_s);
    EXPECT_TRUE(entries.at(2)->isChecked());

    // The default layout hides the message again; choosing Budget shows it first.
    entries.at(0)->trigger();
    EXPECT_TRUE(header().isSectionHidden(column("message")));
    EXPECT_TRUE(TableLayout::defaultLayout(*context)->isAssigned(SidebarGroup::payments, nullptr));
    window->presetsMenu()->aboutToShow();
    entries = window->presetsMenu()->actions();
    EXPECT_FALSE(entries.at(2)->isChecked()) << "the row now has the default layout";
    entries.at(2)->trigger();
    EXPECT_FALSE(header().isSectionHidden(column("message")));
    EXPECT_EQ(header().visualIndex(column("message")), 1);
    EXPECT_EQ(header().sectionSize(column("amount")), 95);
    EXPECT_EQ(window->listController()->lastAppliedLayout(), budget);

    // Save rewrites the preset in use, without a sheet.
    header().setSectionHidden(column("message"), true);
    EXPECT_TRUE(window->perform(u"savePreset"_s));
    EXPECT_EQ(window->createPresetSheet(), nullptr);
    EXPECT_FALSE(budget->columns().first()->isDisplayed());
    EXPECT_EQ(budget->columns().first()->width(), 220) << "a hidden column keeps its width";
    EXPECT_EQ(TableLayout::presets(*context).size(), 1);

    // A second save under the same name reuses the preset.
    CreateLayoutPresetViewController *again = window->saveAlternatePreset();
    again->nameField()->setText(u"Budget"_s);
    EXPECT_EQ(again->save(), budget);
}

TEST_F(LayoutPresetsTest, SaveWithTheDefaultLayoutShownOpensTheSheet)
{
    openWindow();
    selectGroup(SidebarGroup::sent);
    window->listController()->apply(TableLayout::defaultLayout(*context));
    window->perform(u"savePreset"_s);
    ASSERT_NE(window->createPresetSheet(), nullptr);
    window->createPresetSheet()->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(TableLayout::presets(*context).isEmpty());
    EXPECT_EQ(TableLayout::defaultLayout(*context)->columns().size(), 12);
}

} // namespace
} // namespace tarnwick
