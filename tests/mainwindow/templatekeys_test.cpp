/*
 * Pins down which keys a print template may use and what text they produce. Small template sources
 * are parsed and rendered against a stored payment, a print object or a payment order, each
 * wrapped by templateObject. The tests separate two cases: a known key without a value prints as
 * empty text, while a key that is not offered ends the rendering with an UnknownKey error.
 */
#include "printfixture.h"

#include <mainwindow/print/currencyprintinfo.h>
#include <mainwindow/print/paymentsprintobject.h>
#include <mainwindow/print/templatekeys.h>
#include <mintrel/mintrelobject.h>
#include <mintrel/template.h>
#include <mintrel/templateobject.h>
#include <model/paymentinstruction.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using mintrel::TemplateError;

// Parse and render failures come back through the same error type, so a test need not know which
// stage failed. The name given to parse is the one errors report as their file.
platform::Expected<QString, TemplateError>
render(const char *source, std::shared_ptr<const mintrel::TemplateObject> object)
{
    const auto parsed = mintrel::Template::parse(source, u"keys.html"_s);
    if (!parsed)
        return platform::Unexpected(parsed.error());
    const auto page = parsed->render(mintrel::MintrelObject(std::move(object)));
    if (!page)
        return platform::Unexpected(page.error());
    return QString::fromUtf8(*page);
}

TEST(TemplateKeys, StoredObjectsAnswerAttributesRelationshipsAndComputedKeys)
{
    test::PrintFixture fixture;
    const QList<Payment *> payments = fixture.samplePayments();
    // Plain keys print raw values, such as 1234.5 or a UTC time, while the display and printable
    // keys format them. Midnight of 2 April in Zurich is 22:00 UTC on 1 April, so the two date
    // texts show different days. The absent ultimate creditor address prints as nothing, and the
    // empty tags take the loop's else branch.
    const struct {
        const char *source;
        const char16_t *page;
    } cases[] = {
        {"{{ amount }} {{ currency }} {{ isActive }} {{ rawType }}", u"1234.5 CHF true 0"},
        {"{{ creditorAddress.name }}", u"Müller &amp; Söhne &lt;AG&gt;"},
        {"{{ creditorAddress.city | uppercase }}|{{ ultimateCreditorAddress.name }}|", u"ZÜRICH||"},
        {"{{ displayAmount }}", u"CHF\u00a01\u2019234.50"},
        {"{{ executionDate }} {{ executionDate.printableMediumDate }}",
         u"2024-04-01T22:00:00Z 02.04.2024"},
        {"{{ tags.@count }}{{#for tag in tags}}x{{#else}} tags{{/for}}", u"0 tags"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const auto page = render(c.source, templateObject(*payments.first()));
        ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
        EXPECT_EQ(*page, QString::fromUtf16(c.page));
    }
}

TEST(TemplateKeys, NothingOutsideTheTablesIsReachable)
{
    test::PrintFixture fixture;
    const QList<Payment *> payments = fixture.samplePayments();
    const PaymentsPrintObject printObject(payments, u"Finanzen"_s);
    // The list mixes keys on the payment itself with keys reached through a collection, a number,
    // a date and a related object, so the refusal is checked at both levels.
    for (const char *source :
         {"{{ context }}", "{{ entity }}", "{{ setTitle }}", "{{ objectId }}", "{{ tags.first }}",
          "{{ amount.doubleValue }}", "{{ executionDate.year }}", "{{ creditorAddress.delete }}"}) {
        SCOPED_TRACE(source);
        const auto page = render(source, templateObject(*payments.first()));
        ASSERT_FALSE(page.has_value());
        EXPECT_EQ(page.error().code, TemplateError::Code::UnknownKey);
        EXPECT_EQ(page.error().file, u"keys.html"_s);
    }
    const auto page = render("\n{{ payments.count }}", templateObject(printObject));
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().description(),
              u"\"keys.html\" 2: unknown key \"count\" in \"payments.count\""_s);
}

TEST(TemplateKeys, PrintObjectsAnswerTheirProperties)
{
    test::PrintFixture fixture;
    const PaymentsPrintObject printObject(fixture.samplePayments(), u"<Finanzen>"_s);
    // The first payment has no title, so its loop pass leaves just a semicolon. The total without
    // a currency prints as "[ 1 10 ]": empty code, count 1, amount 10 and an empty display amount.
    const auto page =
        render("{{ databaseName }}|{{ creationDate }}|{{ creationDate.printableShortDateTime }}|"
               "{{ payments.@count }}|{{#for p in payments}}{{ p.title }};{{/for}}|"
               "{{#for t in currenciesInfoArray}}[{{ t.currency }} {{ t.count }} {{ t.amount }} "
               "{{ t.displayAmount }}]{{/for}}",
               templateObject(printObject));
    ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
    EXPECT_EQ(*page, u"&lt;Finanzen&gt;|2024-03-31T08:15:00Z|31.03.24, 10:15|3|;Hotel am See;"
                     u"Ohne Währung;|[ 1 10 ][CHF 1 1234.5 CHF\u00a01\u2019234.50]"
                     u"[EUR 1 99.95 EUR\u00a099.95]"_s);
}

TEST(TemplateKeys, PaymentOrdersAnswerTheirPaymentsGroupByGroupAndTheDatabaseName)
{
    test::PrintFixture fixture;
    const QList<Payment *> payments = fixture.samplePayments();
    const PaymentInstruction *instruction = fixture.sampleInstruction(payments);
    // Of the three sample payments the order answers two, without the one lacking a currency, so
    // the sum is 1234.5 + 99.95 = 1334.45.
    const char *source = "{{ databaseName }}|{{ childs.@count }}|"
                         "{{#for p in payments}}{{ p.currency }};{{/for}}|{{ sum }}|"
                         "{{ debitAccount.name }}";
    const auto named = render(source, templateObject(*instruction, u"Finanzen"_s));
    ASSERT_TRUE(named.has_value()) << named.error().description().toStdString();
    EXPECT_EQ(*named, u"Finanzen|2|CHF;EUR;|1334.45|Geschäftskonto"_s);
    // Without the second argument the key databaseName stays known and prints as empty text, so
    // the same template still renders.
    const auto plain = render(source, templateObject(*instruction));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, u"|2|CHF;EUR;|1334.45|Geschäftskonto"_s);
}

} // namespace
} // namespace tarnwick
