/*
 * Exercises the list of payment templates and the payment editor it opens as a sheet. Tests put
 * templates into the fixture's context, bring them into the list by fetch() or a notification, and
 * compare the listed titles with the stored ones. Searching goes either through the search field,
 * which waits for a timer, or straight to the search method. The sheet tests go from showDetails()
 * to the details controller and on to its view model; where they need the sheet on screen or
 * closed, they wait on the event loop.
 */
#include <support/rules/organisefixture.h>

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentformscenes.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <entry/paymenttypeviewcontroller.h>
#include <model/address.h>
#include <model/newpaymentdefaults.h>
#include <organise/paymenttemplatedetailswindowcontroller.h>
#include <organise/paymenttemplatesettingswindowcontroller.h>
#include <organise/removablearraycontroller.h>
#include <platform/notificationcenter.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/addressviewmodel.h>
#include <rules/paymentviewmodel.h>
#include <ui/errortextfield.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class TemplatesWindow : public ::testing::Test {
protected:
    TemplatesWindow()
    {
        list().setManagedObjectContext(&m_fixture.context());
        list().setBeep([this] { ++m_beeps; });
        // Attached in the constructor, so that every fetch, search and removal a test makes is
        // checked as it changes the rows.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            &templates(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Without a creditor no address is set here, which differs from passing an empty name: that
    // would still attach an address.
    PaymentTemplate *paymentTemplate(const QString &title, const QString &account = {},
                                     const std::optional<QString> &creditor = {})
    {
        PaymentTemplate *made =
            m_fixture.paymentTemplate(PaymentKind::iban, PaymentViewType::national, title, account);
        if (creditor)
            made->setCreditorAddress(m_fixture.address(creditor));
        return made;
    }
    PaymentTemplatesSettingsViewController &list() const { return *m_window.listController(); }
    RemovableArrayController &templates() const { return *list().arrayController(); }
    // The title is in column 1. Titles are sorted, so tests compare which templates are listed and
    // not their row order.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < templates().rowCount(); ++row)
            titles.append(templates().index(row, 1).data().toString());
        titles.sort();
        return titles;
    }
    // Reads the context and not the list, which shows whether a removed template is really gone or
    // merely no longer listed.
    QStringList storedTitles() const
    {
        QStringList titles;
        if (auto fetched = m_fixture.context().fetch(PaymentTemplate::fetchRequest()))
            for (platform::ManagedObject *object : *fetched)
                titles.append(dynamic_cast<PaymentTemplate *>(object)->displayTitle());
        titles.sort();
        return titles;
    }
    // Gives -1 for a title that is not listed. Rows shift when templates are removed, so tests
    // look the row up again before each use.
    int rowOf(const QString &title) const
    {
        for (int row = 0; row < templates().rowCount(); ++row)
            if (templates().index(row, 1).data().toString() == title)
                return row;
        return -1;
    }

    // The context outlives the window, and the window outlives the tester, because members are
    // destroyed in reverse order.
    test::OrganiseFixture m_fixture;
    PaymentTemplateSettingsWindowController m_window;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    int m_beeps = 0;
};

TEST_F(TemplatesWindow, ListsNameTownAndAccountUnderTheirHeaders)
{
    PaymentTemplate *rent = paymentTemplate(u"Miete"_s, u"CH9300762011623852957"_s);
    Address *address = m_fixture.address(u"Immo AG"_s);
    address->setPostalCode(u"8000"_s);
    address->setCity(u"Z\u00FCrich"_s);
    rent->setCreditorAddress(address);
    templates().fetch();
    ASSERT_EQ(templates().rowCount(), 1);
    // Column 0 has neither a header nor text. Headers and cells are compared by the same index, so
    // both lists need one entry for each of the five columns.
    const QStringList headers = {
        QString(), LocalizedStrings::lookup(u"master_data.payment_templates.table_header.name"_s),
        LocalizedStrings::lookup(u"master_data.payment_templates.table_header.postal_code"_s),
        LocalizedStrings::lookup(u"master_data.payment_templates.table_header.city"_s),
        LocalizedStrings::lookup(u"master_data.payment_templates.table_header.number"_s)};
    const QStringList cells = {QString(), u"Miete"_s, u"8000"_s, u"Z\u00FCrich"_s,
                               u"CH9300762011623852957"_s};
    for (int column = 0; column < headers.size(); ++column) {
        EXPECT_EQ(templates().headerData(column, Qt::Horizontal).toString(), headers.at(column));
        EXPECT_EQ(templates().index(0, column).data().toString(), cells.at(column));
    }
}

TEST_F(TemplatesWindow, SearchRunsAfterTheLastKeystrokeAndReadsAccountsFromFourCharacters)
{
    paymentTemplate(u"Miete"_s, u"CH9300762011623852957"_s);
    paymentTemplate(u"Strom"_s, u"CH5604835012345678009"_s, u"EWZ Z\u00FCrich"_s);
    paymentTemplate(u"Steuern Stadt"_s, u"CH9300762011623852958"_s);
    templates().fetch();
    ASSERT_EQ(templates().rowCount(), 3);

    // The spy has to exist before the first key is typed, or it could miss the timeout it counts.
    QSignalSpy searched(m_window.searchTimer(), &QTimer::timeout);
    QTest::keyClicks(m_window.searchItem(), u"ewz"_s);
    // Nothing is searched while the user types.
    EXPECT_EQ(templates().rowCount(), 3);
    EXPECT_EQ(m_window.searchTimer()->interval(), 700);
    ASSERT_TRUE(searched.wait(5000));
    // Three keys lead to one timeout, so each key starts the wait of 700 ms anew. "ewz" finds
    // Strom by the name of its creditor, whatever the case.
    EXPECT_EQ(searched.size(), 1);
    EXPECT_EQ(shownTitles(), QStringList{u"Strom"_s});

    // "ch9" has three characters, so accounts are not read and nothing is found. "ch93" has four
    // and finds both accounts that begin with CH93, but not the one with CH56. "(x" is taken as
    // plain text that matches nothing, and an empty text lists all three again.
    const struct {
        QString typed;
        QStringList shown;
    } cases[] = {
        {u"sta"_s, {u"Steuern Stadt"_s}},
        {u"ch9"_s, {}},
        {u"ch93"_s, {u"Miete"_s, u"Steuern Stadt"_s}},
        {u"(x"_s, {}},
        {u""_s, {u"Miete"_s, u"Steuern Stadt"_s, u"Strom"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Calls the search directly, so that no case has to wait for the timer.
        m_window.searchWithField(c.typed);
        EXPECT_EQ(shownTitles(), c.shown);
    }
}

TEST_F(TemplatesWindow, ContextDeleteTakesTheSelectionOrTheClickedTemplateAlone)
{
    for (const QString &title : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        paymentTemplate(title);
    templates().fetch();
    // The selection takes objects, so the rows are first looked up by title.
    templates().setSelectedObjects(
        {templates().objectAt(rowOf(u"A"_s)), templates().objectAt(rowOf(u"B"_s))});
    EXPECT_TRUE(m_window.editItem()->isEnabled());
    EXPECT_TRUE(m_window.trashItem()->isEnabled());

    // B belongs to the selection {A, B}, so A goes with it and C and D are left.
    m_window.removeClicked(rowOf(u"B"_s));
    EXPECT_EQ(storedTitles(), (QStringList{u"C"_s, u"D"_s}));
    EXPECT_FALSE(m_window.trashItem()->isEnabled());
    templates().setSelectedObjects({templates().objectAt(rowOf(u"C"_s))});
    // D is clicked while only C is selected: D goes alone and C stays, although it was the
    // selected one.
    m_window.removeClicked(rowOf(u"D"_s));
    EXPECT_EQ(storedTitles(), QStringList{u"C"_s});
    EXPECT_EQ(shownTitles(), QStringList{u"C"_s});

    QMenu menu;
    m_window.buildContextMenu(&menu, -1);
    EXPECT_EQ(menu.actions().size(), 1);
    m_window.buildContextMenu(&menu, 0);
    EXPECT_EQ(menu.actions().size(), 3);

    // The Delete key beeps without a selection and deletes the selection otherwise.
    templates().setSelectedObjects({});
    QTest::keyClick(list().tableView(), Qt::Key_Delete);
    EXPECT_EQ(m_beeps, 1);
    // Now there is a selection, so the same key deletes C and the count of beeps stays at 1.
    templates().setSelectedObjects({templates().objectAt(0)});
    QTest::keyClick(list().tableView(), Qt::Key_Delete);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(storedTitles().isEmpty());
}

TEST_F(TemplatesWindow, ATemplateSavedElsewhereIsListed)
{
    templates().fetch();
    ASSERT_EQ(templates().rowCount(), 0);
    paymentTemplate(u"Neu"_s);
    // The title is expected as soon as the post returns: the test neither fetches again nor runs
    // the event loop.
    platform::NotificationCenter::defaultCenter().post(paymentNotifications::didCreateTemplate);
    EXPECT_EQ(shownTitles(), QStringList{u"Neu"_s});
}

TEST_F(TemplatesWindow, TemplatesOpenInThePaymentEditorAsASheet)
{
    PaymentTemplate *rent = paymentTemplate(u"Miete"_s, u"CH9300762011623852957"_s);
    templates().fetch();
    // The last payment saved was a national one: a new template is still a QR bill.
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    defaults.setValue(newPaymentDefaultKeys::lastPaymentType, qint32(PaymentViewType::national));
    // The defaults are shared by the whole process. The guard removes the key even when an ASSERT
    // leaves the test early, so no later test starts from this value.
    const QScopeGuard forget(
        [&defaults] { defaults.remove(newPaymentDefaultKeys::lastPaymentType); });

    // A stored template keeps its type and is validated as soon as it appears. A new one, opened
    // with nullptr, lets the user choose the type and is not validated while still blank.
    const struct {
        PaymentTemplate *opened;
        bool typeChangeable;
    } cases[] = {{rent, false}, {nullptr, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeChangeable);
        m_window.showDetails(c.opened);
        DocumentWindowController *details = m_window.detailsController();
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->windowModality(), Qt::WindowModal);
        auto *content =
            dynamic_cast<PaymentDetailsViewController *>(details->contentViewController());
        ASSERT_NE(content, nullptr);
        ASSERT_NE(content->paymentViewModel(), nullptr);
        EXPECT_TRUE(content->paymentViewModel()->value().isTemplate());
        // For a new template this is null, as c.opened is, while isTemplate() is true all the
        // same. The null pointer alone therefore does not tell a new template from an ordinary
        // payment.
        EXPECT_EQ(content->paymentViewModel()->value().paymentTemplate(), c.opened);
        EXPECT_EQ(content->metadataViewController()->isTypeChangable(), c.typeChangeable);
        EXPECT_EQ(content->shouldValidateWhenAppear(), !c.typeChangeable);
        // A new template starts as a QR bill, not as an orange slip nor the last type used.
        if (!c.opened) {
            EXPECT_EQ(content->paymentViewModel()->type(), PaymentViewType::qr);
        }
    }
    // A double click on a row opens its template; outside the rows nothing new opens.
    list().openClicked(0);
    auto *opened = dynamic_cast<PaymentDetailsViewController *>(
        m_window.detailsController()->contentViewController());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->paymentViewModel()->value().paymentTemplate(), rent);
    // A click outside the rows must leave the controller of the last opened window in place, so
    // the pointer is kept for comparison.
    DocumentWindowController *last = m_window.detailsController();
    list().openClicked(-1);
    EXPECT_EQ(m_window.detailsController(), last);
}

TEST_F(TemplatesWindow, TheTemplateEditorNamesItsTemplateAndSavesTheEdit)
{
    // A red slip through a bank: the beneficiary's IBAN and the bank's postal account.
    PaymentTemplate *rent =
        m_fixture.paymentTemplate(PaymentKind::is2, PaymentViewType::red, u"Miete"_s,
                                  u"CH8900235000012345678"_s, u"01-162-8"_s);
    const auto address = [this](const QString &name, const QString &postalCode,
                                const QString &city) {
        Address *made = m_fixture.address(name, u"CH"_s);
        made->setPostalCode(postalCode);
        made->setCity(city);
        return made;
    };
    // The two addresses differ in every field, so a mix-up would show. The bank is the creditor
    // agent; the beneficiary is the creditor, which the form edits as its second address.
    rent->setCreditorAgentAddress(address(u"Bank AG"_s, u"3000"_s, u"Bern"_s));
    rent->setCreditorAddress(address(u"Immo AG"_s, u"8000"_s, u"Z\u00FCrich"_s));
    templates().fetch();
    // This test types into the form itself and not just into the view model, so the scenes are
    // registered before the window opens.
    registerPaymentFormScenes();
    const QString templatesTitle =
        LocalizedStrings::lookup(u"general.menu.master_data.payment_templates"_s);

    m_window.showDetails(rent);
    // The sheet may be deleted once it closes. A QPointer then turns null, which the waits below
    // test before they use it.
    QPointer<DocumentWindowController> sheet = m_window.detailsController();
    ASSERT_NE(dynamic_cast<PaymentTemplateDetailsWindowController *>(sheet.data()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }));
    auto *content = dynamic_cast<PaymentDetailsViewController *>(sheet->contentViewController());
    ASSERT_NE(content, nullptr);
    // The view model may group the number with spaces, so they are removed before comparing. The
    // window title uses the number as the view model gives it.
    EXPECT_EQ(content->paymentViewModel()->secondNumber().remove(u' '), u"CH8900235000012345678"_s);
    EXPECT_EQ(sheet->windowTitle(),
              templatesTitle + u"-"_s + content->paymentViewModel()->secondNumber());

    PaymentTypeViewController *form = content->controller();
    ASSERT_NE(form, nullptr);
    // Keys are typed into the focused field, as a user would, and the selected old name is
    // replaced.
    form->secondAddressNameField()->setFocus();
    form->secondAddressNameField()->selectAll();
    QTest::keyClicks(form->secondAddressNameField(), u"Immo Neu AG"_s);
    // Save works once the key that opened the window can no longer reach it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->isSubmitPossible(); }));
    content->saveButton()->click();
    // Saving closes the sheet, which may then be hidden or already deleted; either ends the wait.
    // From here on neither the sheet nor its content is used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }))
        << "the edited template saves";
    // A fresh view model reads the values back from the template, so the checks do not rest on
    // what the closed editor held.
    const PaymentViewModel reloaded(PaymentViewModel::Value::forTemplate(rent),
                                    m_fixture.context());
    ASSERT_NE(reloaded.secondAddress(), nullptr);
    EXPECT_EQ(reloaded.secondAddress()->name(), u"Immo Neu AG"_s);
    EXPECT_EQ(reloaded.secondNumber().remove(u' '), u"CH8900235000012345678"_s);
    // Still one title: the edit went into the existing template and did not add a second one.
    EXPECT_EQ(storedTitles(), QStringList{u"Miete"_s});

    // A new template is named as such, and a payment window keeps its own titles.
    m_window.showDetails(nullptr);
    // The pointer is set again, as it still refers to the first sheet or is null. A new template
    // has no number yet, so its title ends with the word for a new document.
    sheet = m_window.detailsController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->isVisible(); }));
    EXPECT_EQ(sheet->windowTitle(),
              templatesTitle + u"-"_s + LocalizedStrings::lookup(u"general.menu.file.new"_s));
    sheet->close();
}

} // namespace
} // namespace tarnwick
