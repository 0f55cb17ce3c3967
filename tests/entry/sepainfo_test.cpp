/*
 * Checks the sheet that shows, condition by condition, whether an international payment meets
 * SEPA. The fixture stores the master data the conditions depend on, and openPayment() shows a
 * compliant payment in its form and applies one change to it. From there marks() goes the user's
 * way: it clicks the form's button, finds the sheet in the window, reads its rows and closes it.
 * One test reads the sheet's texts while it is open; the other breaks one condition at a time and
 * compares the marks with the form's own label.
 */
#include "paymentformfixture.h"

#include <entry/internationalpaymentviewcontroller.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/sepainfoviewcontroller.h>
#include <model/basepayment.h>
#include <platform/store/objectcontext.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentviewmodel.h>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class SEPAInfoSheet : public test::PaymentFormTest {
protected:
    SEPAInfoSheet()
    {
        platform::ObjectContext *masterData = masterDataViewContext();
        EXPECT_NE(masterData, nullptr);
        // Both countries get an IBAN format, but only Germany is stored as a SEPA country below. A
        // British number can therefore be a valid account and still fail the country condition. By
        // its format, DE89370400440532013000 splits into DE, 89, 37040044 and 0532013000.
        for (const auto &[country, format] :
             {std::pair(u"DE"_s, u"DE2!n8!n10!n"_s), {u"GB"_s, u"GB2!n4!a6!n8!n"_s}}) {
            platform::ManagedObject *row = masterData->insertObject(u"IBANFormat"_s);
            row->setValue(u"countryCode"_s, country);
            row->setValue(u"format"_s, format);
        }
        masterData->insertObject(u"SEPACountry"_s)->setValue(u"iban"_s, u"de"_s);
        EXPECT_TRUE(masterData->save().has_value());
        debit->setRawFormat(1);
    }

    /// An international payment that meets every condition, changed by \a change, in its form.
    InternationalPaymentViewController *
    openPayment(const std::function<void(PaymentViewModel &)> &change)
    {
        auto *model = new PaymentViewModel(PaymentViewModel::Value::forPayment(), *fixture.context);
        model->setType(PaymentViewType::international);
        model->setCurrencyCode(u"EUR"_s);
        model->setFee(qint32(ChargeBearer::shar));
        model->setFirstNumber(u"DE89370400440532013000"_s);
        // The Monday after the pinned today.
        model->setExecutionDate(QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
        open(model);
        // The change comes after open(), so it reaches the form as an edit of a payment already
        // shown, and the form has to follow it.
        change(*model);
        return dynamic_cast<InternationalPaymentViewController *>(details->controller());
    }

    /// Opens the sheet through the form's button; the marks of its rows.
    QList<bool> marks(InternationalPaymentViewController &form)
    {
        form.sepaInfoButton()->click();
        auto *sheet = details->window()->findChild<SEPAInfoViewController *>();
        // ASSERT_NE cannot be used in a function that returns a value. The empty list returned
        // below cannot equal the four marks the caller expects, so the comparison there fails too.
        EXPECT_NE(sheet, nullptr);
        if (!sheet)
            return {};
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        QList<bool> valid;
        for (const SEPAInfoItemView *row : sheet->rows()) {
            valid.append(row->isValid());
            const QString asset = row->isValid() ? u"list_ok"_s : u"Invalid"_s;
            // QPixmap offers no comparison of contents, so both sides are compared as images.
            EXPECT_EQ(row->icon()->pixmap().toImage(), ImageAsset{asset}.image().toImage());
        }
        sheet->doneButton()->click();
        return valid;
    }
};

// The conditions that decide SEPA: the charges and the date do not, and are not listed.
TEST_F(SEPAInfoSheet, ShowsTheDecidingConditionsNumberedAndMarked)
{
    InternationalPaymentViewController *form = openPayment([](PaymentViewModel &) {});
    ASSERT_NE(form, nullptr);
    // The button is clicked here without marks(), which would close the sheet before the payment
    // changes under it.
    form->sepaInfoButton()->click();
    auto *sheet = details->window()->findChild<SEPAInfoViewController *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->descriptionLabel()->text(),
              LocalizedStrings::lookup(u"payment_details.metadata.sepa.description"_s));
    EXPECT_EQ(sheet->doneButton()->text(), LocalizedStrings::lookup(u"general.button.ok"_s));
    // This is the order of the rows, and the indices 0 to 3 in the next test count in it.
    const QStringList keys{u"account"_s, u"currency"_s, u"urgent"_s, u"country"_s};
    ASSERT_EQ(sheet->rows().size(), keys.size());
    for (int index = 0; index < keys.size(); ++index) {
        const SEPAInfoItemView *row = sheet->rows().at(index);
        EXPECT_EQ(row->label()->text(),
                  u"%1. "_s.arg(index + 1) +
                      LocalizedStrings::lookup(u"payment_details.metadata.sepa."_s + keys[index]));
        EXPECT_TRUE(row->isValid());
    }
    // The rows keep the state of the opening.
    details->paymentViewModel()->setCurrencyCode(u"CHF"_s);
    // Row 1 is the currency. Francs fail it in a newly opened sheet, as the next test shows.
    EXPECT_TRUE(sheet->rows().at(1)->isValid());
    sheet->doneButton()->click();
    EXPECT_FALSE(sheet->isVisible());

    // Built on null, the sheet has no conditions to list but still shows its description.
    const SEPAInfoViewController empty(nullptr);
    EXPECT_TRUE(empty.rows().isEmpty());
    EXPECT_FALSE(empty.descriptionLabel()->text().isEmpty());
}

TEST_F(SEPAInfoSheet, MarksEachConditionThePaymentFails)
{
    const struct {
        const char *name;
        std::function<void(PaymentViewModel &)> change;
        // Index of the one row that must be marked invalid, or -1 when all four stay valid.
        int failing;
    } cases[] = {
        {"check digits", [](auto &m) { m.setFirstNumber(u"DE88370400440532013000"_s); }, 0},
        {"francs", [](auto &m) { m.setCurrencyCode(u"CHF"_s); }, 1},
        {"urgent", [](auto &m) { m.setIsUrgent(true); }, 2},
        {"a bank outside SEPA",
         [](auto &m) {
             m.setFirstNumber(u"GB29NWBK60161331926819"_s);
             m.setCreditorAgentID(u"CITIUS33"_s);
         },
         3},
        // Neither the charges nor the date decide it.
        {"debtor pays", [](auto &m) { m.setFee(qint32(ChargeBearer::debt)); }, -1},
        {"Saturday", [](auto &m) { m.setExecutionDate(QDateTime(QDate(2025, 2, 1), QTime(0, 0))); },
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InternationalPaymentViewController *form = openPayment(c.change);
        ASSERT_NE(form, nullptr);
        // For francs, failing is 1 and the expected marks are true, false, true, true.
        QList<bool> expected(4, true);
        if (c.failing >= 0)
            expected[c.failing] = false;
        EXPECT_EQ(marks(*form), expected);
        EXPECT_EQ(form->sepaLabel()->text(),
                  LocalizedStrings::lookup(c.failing >= 0
                                               ? u"payment_details.metadata.sepa.not_complies"_s
                                               : u"payment_details.metadata.sepa.complies"_s));
    }
}

} // namespace
} // namespace tarnwick
