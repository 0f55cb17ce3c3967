/*
 * Checks how a postal code is completed to its town, first in the lookup alone, then in the
 * payment form. The fixture fills the master data with a few postal code rows and opens the form
 * for a given kind of payment. In the form, typed digits lead to a lookup, whose first town goes
 * into the view model's address and from there into the city field. Several towns also open a
 * list, steered by keys sent to the postal code field or by a click.
 */
#include <support/rules/entryfixture.h>

#include <rules/addressviewmodel.h>
#include <entry/citiesautocompletion.h>
#include <ui/listpopupview.h>
#include <ui/fieldserrorviewcontroller.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentformscenes.h>
#include <entry/paymenttypeviewcontroller.h>
#include <rules/paymentviewmodel.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <rules/masterdatacontext.h>
#include <ui/errortextfield.h>

#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// One PostalCode row of the master data; an empty name means that the row has none.
struct Town {
    QString code;
    bool isMain;
    // As the lookups below show, 1 answers to "de", 2 to "fr" and 3 to "it".
    int language;
    QString shortName;
    QString longName;
};

class CitiesCompletion : public ::testing::Test {
protected:
    CitiesCompletion()
    {
        registerPaymentFormScenes();
        // The standard defaults are shared by the whole process, so a value left by an earlier
        // test would carry over into this one.
        platform::UserDefaults::standard().remove(FieldsErrorViewController::dontShowDefaultKey());
        platform::ObjectContext *masterData = masterDataViewContext();
        // Some rows stand in another order than the lookup's: Massagno comes before Lugano,
        // Oberwinterthur before Winterthur. Answers in order of insertion would fail the tests.
        for (const Town &town : {
                 Town{u"3000"_s, true, 1, u"Bern"_s, QString()},
                 Town{u"2500"_s, true, 2, u"Bienne"_s, QString()},
                 Town{u"2500"_s, true, 1, u"Biel"_s, QString()},
                 Town{u"6900"_s, false, 3, u"Massagno"_s, QString()},
                 Town{u"6900"_s, true, 3, u"Lugano"_s, QString()},
                 Town{u"8400"_s, false, 1, u"Oberwinterthur"_s, QString()},
                 Town{u"8400"_s, true, 1, u"Winterthur"_s, QString()},
                 Town{u"8400"_s, false, 1, QString(), u"Winterthur Hegi"_s},
                 Town{u"8400"_s, false, 1, QString(), QString()},
             }) {
            platform::ManagedObject *row = masterData->insertObject(u"PostalCode"_s);
            row->setValue(u"code"_s, town.code);
            row->setValue(u"isMain"_s, town.isMain);
            row->setValue(u"rawLanguage"_s, town.language);
            // Left unset rather than stored as an empty string, so that the lookup meets a row
            // that lacks the attribute.
            if (!town.shortName.isEmpty())
                row->setValue(u"townShortName"_s, town.shortName);
            if (!town.longName.isEmpty())
                row->setValue(u"townLongName"_s, town.longName);
        }
        EXPECT_TRUE(masterData->save().has_value());
    }

    // Shows a new, empty payment of the given type. The returned form is reached through details,
    // so use it only until the next call replaces them.
    PaymentTypeViewController *open(PaymentViewType viewType)
    {
        auto *model = new PaymentViewModel(PaymentViewModel::Value::forPayment(), *fixture.context);
        model->setType(viewType);
        details = std::make_unique<PaymentDetailsViewController>();
        details->setShouldValidateWhenAppear(false);
        details->setPaymentViewModel(model);
        details->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(details.get()));
        return details->controller();
    }

    // Declared before details and so destroyed after them: the payment model works on this
    // fixture's context.
    test::EntryFixture fixture;
    std::unique_ptr<PaymentDetailsViewController> details;
};

TEST_F(CitiesCompletion, TownsOfTheLanguageElseTheMainTowns)
{
    platform::ObjectContext &masterData = *masterDataViewContext();
    EXPECT_EQ(lookUpTowns(u"2500"_s, masterData, u"de"_s), QStringList{u"Biel"_s});
    EXPECT_EQ(lookUpTowns(u"2500"_s, masterData, u"fr"_s), QStringList{u"Bienne"_s});
    // Main towns first, then by short name (none first); a long name stands in for a missing
    // short one; a row without any name gives none.
    EXPECT_EQ(lookUpTowns(u"8400"_s, masterData, u"de"_s),
              (QStringList{u"Winterthur"_s, u"Winterthur Hegi"_s, u"Oberwinterthur"_s}));
    // No row of 6900 is German, so the main towns stand in: Lugano, without Massagno, which is not
    // main.
    EXPECT_EQ(lookUpTowns(u"6900"_s, masterData, u"de"_s), QStringList{u"Lugano"_s});
    EXPECT_EQ(lookUpTowns(u"6900"_s, masterData, u"it"_s),
              (QStringList{u"Lugano"_s, u"Massagno"_s}));
    EXPECT_EQ(lookUpTowns(u"9999"_s, masterData, u"de"_s), QStringList());
    // Of one country only: a row naming none is Swiss; another country's address gets none.
    EXPECT_EQ(lookUpTowns(u"2500"_s, masterData, u"de"_s, u"ch"_s), QStringList{u"Biel"_s});
    // 2500 has rows, but the country rules them out, and the fallback to main towns does not bring
    // them back.
    EXPECT_EQ(lookUpTowns(u"2500"_s, masterData, u"de"_s, u"AT"_s), QStringList());
}

TEST_F(CitiesCompletion, APostalCodeFillsTheTownOrOffersTheTownsToChooseFrom)
{
    PaymentTypeViewController *form = open(PaymentViewType::qr);
    // Fatal, since the next line dereferences the pointer, which is null for a form without
    // completion.
    ASSERT_NE(form->citiesAutocompletion(), nullptr);
    ListPopupView *list = form->citiesAutocompletion()->list();
    PaymentViewModel *model = details->paymentViewModel();
    ErrorTextField *postalCode = form->firstAddressPostalCodeField();

    // One town: filled in at once, no list.
    postalCode->setFocus();
    QTest::keyClicks(postalCode, u"3000"_s);
    EXPECT_EQ(model->firstAddress()->city(), u"Bern"_s);
    EXPECT_EQ(form->firstAddressCityField()->text(), u"Bern"_s);
    EXPECT_FALSE(list->isVisible());

    // Several: the list opens with the first filled in; the arrows stop at its ends.
    postalCode->selectAll();
    // The selected "3000" is replaced, not added to; the lookup then overwrites the town already
    // filled in, Bern.
    QTest::keyClicks(postalCode, u"8400"_s);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->rows().size(), 3);
    EXPECT_EQ(model->firstAddress()->city(), u"Winterthur"_s);
    QTest::keyClick(postalCode, Qt::Key_Up);
    EXPECT_EQ(model->firstAddress()->city(), u"Winterthur"_s);
    // Three steps down in three rows: from row 0 to 1, to 2, and the third stays at 2,
    // Oberwinterthur.
    QTest::keyClick(postalCode, Qt::Key_Down);
    QTest::keyClick(postalCode, Qt::Key_Down);
    QTest::keyClick(postalCode, Qt::Key_Down);
    EXPECT_EQ(model->firstAddress()->city(), u"Oberwinterthur"_s);
    QTest::keyClick(postalCode, Qt::Key_Up);
    // Return keeps the town of the row reached, here row 1, and closes the list; the code in the
    // field stays as typed.
    QTest::keyClick(postalCode, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(model->firstAddress()->city(), u"Winterthur Hegi"_s);
    EXPECT_EQ(postalCode->text(), u"8400"_s);

    // A click on a row chooses it; the second address is served too.
    ErrorTextField *second = form->secondAddressPostalCodeField();
    second->setFocus();
    QTest::keyClicks(second, u"8400"_s);
    ASSERT_TRUE(list->isVisible());
    // Row 2 is the third town, Oberwinterthur. visualRect() gives viewport coordinates, so the
    // click goes to the viewport.
    QTest::mouseClick(
        list->tableView()->viewport(), Qt::LeftButton, {},
        list->tableView()->visualRect(list->tableView()->model()->index(2, 0)).center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(model->secondAddress()->city(), u"Oberwinterthur"_s);
    // Both addresses share one list, so a choice must reach only the address whose field was typed
    // in.
    EXPECT_EQ(model->firstAddress()->city(), u"Winterthur Hegi"_s);

    // No lookup for anything but four digits; leaving the field closes the list.
    second->selectAll();
    QTest::keyClicks(second, u"840"_s);
    EXPECT_FALSE(list->isVisible());
    // Completes "840" to "8400": the lookup runs as soon as the fourth digit is there, without the
    // code being typed anew.
    QTest::keyClicks(second, u"0"_s);
    ASSERT_TRUE(list->isVisible());
    form->firstAddressNameField()->setFocus();
    EXPECT_FALSE(list->isVisible());
    second->setFocus();
    second->selectAll();
    // Four characters, but not four digits: the length alone must not start a lookup.
    QTest::keyClicks(second, u"8a00"_s);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(CitiesCompletion, ForeignAddressesAreNotCompleted)
{
    PaymentTypeViewController *form = open(PaymentViewType::international);
    // The international form has no completion object at all, so code that asks for it must expect
    // null.
    EXPECT_EQ(form->citiesAutocompletion(), nullptr);
}

} // namespace
} // namespace tarnwick
