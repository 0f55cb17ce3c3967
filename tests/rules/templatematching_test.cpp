/*
 * Checks the search for payment templates by typed text and the choice of a template for a payment
 * form or a scanned code line. Each test fills an in-memory context through OrganiseFixture, runs
 * the free functions on it and compares titles or template pointers. The choices for code lines
 * also carry a filling number, which depends on how the template was found and whether several
 * fitted. The last test covers the report made from such a choice when editing ends, where -1
 * stands for no template.
 */
#include <support/rules/organisefixture.h>

#include <model/address.h>
#include <rules/addressviewmodel.h>
#include <rules/templatematching.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Filling = PaymentViewModel::TemplateFilling;

// Sorts the titles, so that the tests do not depend on the order in which templates are returned.
// A template without a title counts as an empty string.
QStringList titles(const QList<PaymentTemplate *> &templates)
{
    QStringList result;
    for (const PaymentTemplate *paymentTemplate : templates)
        result.append(paymentTemplate->title().value_or(QString()));
    result.sort();
    return result;
}

TEST(TemplateSearch, ShortTextsSearchNamesOnlyLongerOnesAccountsToo)
{
    // Three characters give three predicates; from the fourth on, two more are added for accounts.
    EXPECT_EQ(templateSearchPredicates(u"abc"_s).size(), 3);
    EXPECT_EQ(templateSearchPredicates(u"abcd"_s).size(), 5);
    // The u and its combining diaeresis are two code units but one visible character, so this text
    // counts as three characters and stays below the limit.
    EXPECT_EQ(templateSearchPredicates(u"mu\u0308l"_s).size(), 3);
    // A postal account adds its account pattern for the own and for the bank's account.
    EXPECT_EQ(templateSearchPredicates(u"01-162-8"_s).size(), 7);
}

TEST(TemplateSearch, FindsTemplatesByNameAndAccount)
{
    test::OrganiseFixture fixture;
    // The title does not contain the searched name, so a hit for "mü" can only come from the
    // creditor's address.
    auto *mueller =
        fixture.paymentTemplate(PaymentKind::iban, PaymentViewType::national, u"Strom"_s);
    mueller->setCreditorAddress(fixture.address(u"Hans Müller"_s));
    // Its title starts with "Müller", yet no search below lists it: bank cheques are left out of
    // the results.
    auto *cheque = fixture.paymentTemplate(PaymentKind::bankCheque, PaymentViewType::national,
                                           u"Müller Scheck"_s);
    Q_UNUSED(cheque)
    fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange, u"long"_s, u"01-000162-8"_s);
    // The same postal account as "long", without the padding zeros. The red template below carries
    // it as its second account, so one search has to find all three.
    fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange, u"short"_s, u"01-162-8"_s);
    fixture.paymentTemplate(PaymentKind::is1, PaymentViewType::red, u"red bank"_s,
                            u"CH5604835012345678009"_s, u"01-162-8"_s);
    fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange, u"other"_s, u"30-1-2"_s);
    fixture.paymentTemplate(PaymentKind::iban, PaymentViewType::national, u"spaced"_s, u"123456"_s);
    fixture.paymentTemplate(PaymentKind::iban, PaymentViewType::national, u"(Miete)"_s);
    fixture.paymentTemplate(PaymentKind::iban, PaymentViewType::national, u"a+ Test"_s);
    fixture.paymentTemplate(PaymentKind::iban, PaymentViewType::national, u"aa Test"_s);

    platform::ObjectContext *context = &fixture.context();
    EXPECT_EQ(titles(searchTemplates(u"mü"_s, context)), QStringList{u"Strom"_s});
    EXPECT_EQ(titles(searchTemplates(u"MÜLLER"_s, context)), QStringList{u"Strom"_s});
    // Text from the middle of a name finds nothing.
    EXPECT_EQ(titles(searchTemplates(u"ller"_s, context)), QStringList{});
    const QStringList postal = {u"long"_s, u"red bank"_s, u"short"_s};
    // Nine digits are read as 01, 000162 and 8, which also has to match the short form 01-162-8.
    // The next two searches reach the same templates from the dashed form and from a form with
    // code line brackets.
    EXPECT_EQ(titles(searchTemplates(u"010001628"_s, context)), postal);
    EXPECT_EQ(titles(searchTemplates(u"01-162-8"_s, context)), postal);
    EXPECT_EQ(titles(searchTemplates(u">010001628>"_s, context)), postal);
    // Blanks in the typed text are ignored when it is compared with the account 123456.
    EXPECT_EQ(titles(searchTemplates(u"12 34 56"_s, context)), QStringList{u"spaced"_s});
    EXPECT_EQ(titles(searchTemplates(u"("_s, context)), QStringList{u"(Miete)"_s});
    // Characters with a meaning in patterns are taken literally. Read as a pattern, "a+" would
    // also find "aa Test".
    EXPECT_EQ(titles(searchTemplates(u"a+"_s, context)), QStringList{u"a+ Test"_s});
    EXPECT_EQ(titles(searchTemplates(u"(a+)*$"_s, context)), QStringList{});
    EXPECT_EQ(titles(searchTemplates(u""_s, context)), QStringList{});
    // A missing context gives an empty result, as an empty text does.
    EXPECT_EQ(titles(searchTemplates(u"mü"_s, nullptr)), QStringList{});

    // Saved templates are found the same way.
    ASSERT_TRUE(fixture.context().save());
    EXPECT_EQ(titles(searchTemplates(u"mü"_s, context)), QStringList{u"Strom"_s});
    EXPECT_EQ(titles(searchTemplates(u"010001628"_s, context)), postal);
    EXPECT_EQ(titles(searchTemplates(u"12 34 56"_s, context)), QStringList{u"spaced"_s});
    EXPECT_EQ(titles(searchTemplates(u"("_s, context)), QStringList{u"(Miete)"_s});
}

TEST(TemplateMatching, ChoosesByTheFormOfThePayment)
{
    test::OrganiseFixture fixture;
    platform::ObjectContext &context = fixture.context();
    // Shares its account with the QR template, so that only the view type can tell the two apart.
    fixture.paymentTemplate(PaymentKind::iban, PaymentViewType::national, u"national"_s, u"CH93"_s);
    fixture.paymentTemplate(PaymentKind::iban, PaymentViewType::qr, u"qr"_s, u"CH93"_s);
    // Has 01-1-1 as its first and 01-162-8 as its second account. "orange B" shares the second
    // one, which leaves the reference number to decide between them.
    auto *orangeA = fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange,
                                            u"orange A"_s, u"01-1-1"_s, u"01-162-8"_s);
    orangeA->setOcrReferenceNumber(u"1234560000"_s);
    fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange, u"orange B"_s, u"01-2-2"_s,
                            u"01-162-8"_s);
    fixture.paymentTemplate(PaymentKind::is1, PaymentViewType::red, u"red own"_s, u"01-162-8"_s);
    fixture.paymentTemplate(PaymentKind::is2, PaymentViewType::red, u"red bank"_s, u"CH56"_s,
                            u"01-162-8"_s);
    auto *cash = fixture.paymentTemplate(PaymentKind::foreign, PaymentViewType::internationalCash,
                                         u"cash"_s);
    cash->setCreditorAddress(fixture.address(u"Ana Silva"_s));

    // One model serves all forms, so values set for an earlier form stay in place until they are
    // overwritten.
    PaymentViewModel model;
    model.setType(PaymentViewType::qr);
    model.setFirstNumber(u"CH93"_s);
    EXPECT_EQ(titles(matchingTemplates(model, context)), QStringList{u"qr"_s});
    model.setType(PaymentViewType::national);
    EXPECT_EQ(titles(matchingTemplates(model, context)), QStringList{u"national"_s});
    // The account is compared with its case here, unlike the names in the template search.
    model.setFirstNumber(u"ch93"_s);
    EXPECT_EQ(titles(matchingTemplates(model, context)), QStringList{});

    model.setType(PaymentViewType::orange);
    model.setFirstNumber(u"01-162-8"_s);
    // Agrees with the stored 1234560000 in the first six digits, 123456, which singles out "orange
    // A".
    model.setReferenceNumber(u"123456789"_s);
    EXPECT_EQ(titles(matchingTemplates(model, context)), QStringList{u"orange A"_s});
    // Now the first account of the template matches instead of the second.
    model.setFirstNumber(u"01-1-1"_s);
    EXPECT_EQ(titles(matchingTemplates(model, context)), QStringList{u"orange A"_s});

    model.setType(PaymentViewType::red);
    model.setFirstNumber(u"01-162-8"_s);
    // Without a second address the number is sought as the template's first account, so "red
    // bank", which has it as its second, is not found.
    EXPECT_EQ(titles(matchingTemplates(model, context)), QStringList{u"red own"_s});
    model.secondAddress()->setName(u"Bank"_s);
    // With a bank entered, the numbers match crosswise: the model's first number is the template's
    // second account, and CH56 is the template's first.
    model.setSecondNumber(u"CH56"_s);
    EXPECT_EQ(titles(matchingTemplates(model, context)), QStringList{u"red bank"_s});

    model.setType(PaymentViewType::internationalCash);
    // The cash template was made without an account, so the creditor's name has to lead to it.
    model.firstAddress()->setName(u"Ana Silva"_s);
    EXPECT_EQ(titles(matchingTemplates(model, context)), QStringList{u"cash"_s});
}

TEST(TemplateMatching, ReferencePrefixRule)
{
    // Six equal leading digits are enough: both start with 123456. With only five digits, as in
    // the third case, the texts have to be equal as a whole.
    EXPECT_TRUE(sameReferencePrefix(u"1234567"_s, u"1234568"_s));
    EXPECT_TRUE(sameReferencePrefix(u"123456"_s, u"1234567"_s));
    EXPECT_FALSE(sameReferencePrefix(u"12345"_s, u"1234567"_s));
    EXPECT_TRUE(sameReferencePrefix(u"12345"_s, u"12345"_s));
    // An empty reference fits a missing one, but two missing ones do not fit each other. The order
    // of the arguments therefore matters for empty values.
    EXPECT_TRUE(sameReferencePrefix(u""_s, std::nullopt));
    EXPECT_FALSE(sameReferencePrefix(std::nullopt, std::nullopt));
}

// Sets just the account and the reference; the other fields of the line keep their defaults.
yorvel::CodeLine orangeLine(const QString &account, const QString &reference)
{
    yorvel::CodeLine line;
    line.recipientAccountID = account;
    line.referenceNumber = reference;
    return line;
}

TEST(TemplateMatching, OrangeCodeLines)
{
    test::OrganiseFixture fixture;
    platform::ObjectContext &context = fixture.context();

    EXPECT_EQ(templateForOrangeCodeLine(orangeLine(u"01-162-8"_s, {}), context).paymentTemplate,
              nullptr);

    auto *own =
        fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange, u"own"_s, u"01-162-8"_s);
    // Padding zeros and blanks around the dashes must not matter: all three spellings mean 01, 162
    // and 8.
    for (const QString &account : {u"01-000162-8"_s, u"01-162-8"_s, u"01 - 00162 - 8"_s}) {
        const TemplateChoice choice = templateForOrangeCodeLine(orangeLine(account, {}), context);
        EXPECT_EQ(choice.paymentTemplate, own) << account.toStdString();
        // The filling expected when a single template has the account as its first one.
        EXPECT_EQ(choice.filling.toInt(), 5);
    }
    // Parts of the line are taken literally.
    EXPECT_EQ(templateForOrangeCodeLine(orangeLine(u"0.-162-.*"_s, {}), context).paymentTemplate,
              nullptr);
    // Takes this template out of the orange ones. It would otherwise still match 01-162-8 as its
    // first account and hide the search by the second account below.
    own->setRawViewType(rawValue(PaymentViewType::national));

    auto *first = fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange, u"first"_s,
                                          u"01-5-5"_s, u"01-162-8"_s);
    first->setOcrReferenceNumber(u"99999900000"_s);
    auto *second = fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange, u"second"_s,
                                           u"01-6-6"_s, u"01-162-8"_s);
    second->setOcrReferenceNumber(u"21000000000"_s);

    // The reference starts with 210000 like that of the second template, while the first one
    // starts with 999999.
    const TemplateChoice byReference =
        templateForOrangeCodeLine(orangeLine(u"01-000162-8"_s, u"210000000003139"_s), context);
    EXPECT_EQ(byReference.paymentTemplate, second);
    EXPECT_EQ(byReference.filling.toInt(), 7);

    ASSERT_TRUE(context.save());
    // This reference fits neither template, but both share the account. Either may be returned, so
    // the test fixes only the filling 2 that goes with an open choice.
    const TemplateChoice byBank =
        templateForOrangeCodeLine(orangeLine(u"01-162-8"_s, u"55555500000"_s), context);
    EXPECT_TRUE(byBank.paymentTemplate == first || byBank.paymentTemplate == second);
    EXPECT_EQ(byBank.filling.toInt(), 2);
}

TEST(TemplateMatching, RedCodeLines)
{
    test::OrganiseFixture fixture;
    platform::ObjectContext &context = fixture.context();
    EXPECT_EQ(templateForRedCodeLine(u"235"_s, u"CH56"_s, context).paymentTemplate, nullptr);

    auto *bank = fixture.paymentTemplate(PaymentKind::is2, PaymentViewType::red, u"bank"_s);
    bank->setCreditorAgentID(u"235"_s);
    // Leading zeros are ignored, and 8390 must lead to 235 as well, although the digits have
    // nothing in common that a plain comparison could use.
    for (const QString &iid : {u"00235"_s, u"235"_s, u"8390"_s}) {
        const TemplateChoice choice = templateForRedCodeLine(iid, u"CH56"_s, context);
        EXPECT_EQ(choice.paymentTemplate, bank) << iid.toStdString();
        EXPECT_EQ(choice.filling.toInt(), 7);
    }
    // Without master data the IID is compared as written.
    EXPECT_EQ(templateForRedCodeLine(u"00235"_s, u"x"_s, context, nullptr).paymentTemplate,
              nullptr);
    EXPECT_EQ(templateForRedCodeLine(std::nullopt, u"CH56"_s, context).paymentTemplate, nullptr);

    auto *byNumber = fixture.paymentTemplate(PaymentKind::is2, PaymentViewType::red, u"number"_s);
    // The number of a red code line is compared with the reference number of the template, so this
    // template fits without having an agent ID.
    byNumber->setOcrReferenceNumber(u"CH56"_s);
    // One template now fits by its IID and the other by its number. The filling drops from 7 to 2,
    // and which of the two is returned stays open.
    const TemplateChoice several = templateForRedCodeLine(u"00235"_s, u"CH56"_s, context);
    EXPECT_NE(several.paymentTemplate, nullptr);
    EXPECT_EQ(several.filling.toInt(), 2);
}

TEST(TemplateMatching, ReportWhenEditingEnds)
{
    test::OrganiseFixture fixture;
    platform::ObjectContext &context = fixture.context();
    const auto orange = CodeLineParser::Code::orange(orangeLine(u"01-162-8"_s, u"1"_s));

    // An orange code is reported even when no template fits, so that the caller still receives the
    // code itself.
    auto none = templateReportAfterEditing(orange, &context, false);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->paymentTemplate, nullptr);
    EXPECT_EQ(none->fillingType, -1);
    EXPECT_EQ(none->code, OBJCCode(orange));

    auto *own =
        fixture.paymentTemplate(PaymentKind::isr, PaymentViewType::orange, u"own"_s, u"01-162-8"_s);
    auto found = templateReportAfterEditing(orange, &context, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->paymentTemplate, own);
    EXPECT_EQ(found->fillingType, 5);

    // The only template is an orange one, so the red code is reported without a template.
    const auto red = CodeLineParser::Code::red(u"4835"_s, u"CH56"_s);
    EXPECT_EQ(templateReportAfterEditing(red, &context, false)->fillingType, -1);

    // For a QR code the last argument decides: true gives a report without a template, false gives
    // none at all.
    const auto qr = CodeLineParser::Code::qr(u"CH44 3199 9123 0008 8901 2"_s);
    auto whileEmpty = templateReportAfterEditing(qr, &context, true);
    ASSERT_TRUE(whileEmpty);
    EXPECT_EQ(whileEmpty->paymentTemplate, nullptr);
    EXPECT_EQ(whileEmpty->fillingType, -1);
    EXPECT_FALSE(templateReportAfterEditing(qr, &context, false));
    // Without a context there is no report, whatever the last argument says.
    EXPECT_FALSE(templateReportAfterEditing(orange, nullptr, true));

    // From the field's text: what the parser does not recognise reports nothing.
    EXPECT_FALSE(templateReportAfterEditing(u"Müller"_s, &context, true));
    // The bracket at the end makes this a red code line. The digits are split into 01, 000162 and
    // 8, and the zeros are kept in the number.
    const auto typedRed = templateReportAfterEditing(u"010001628>"_s, &context, true);
    ASSERT_TRUE(typedRed);
    EXPECT_EQ(typedRed->fillingType, -1);
    ASSERT_TRUE(typedRed->code.red);
    EXPECT_EQ(typedRed->code.red->number, u"01-000162-8"_s);
}

} // namespace
} // namespace tarnwick
