/*
 * Times rendering of the built-in payment-list template at two depths, with the same payment count
 * and template path in both so the figures can be set side by side. The first benchmark gives the
 * template engine a PlainPage, which answers look-ups by key from PlainPayment objects filled
 * before the clock starts. The second fills an in-memory store's context with payments and
 * addresses and passes the payments to renderPaymentsPage. In both, the data is built once before
 * the loop, and every iteration renders it afresh.
 */
#include "support/benchapplication.h"

#include <mainwindow/print/printpages.h>
#include <mintrel/mintrelobject.h>
#include <mintrel/template.h>
#include <mintrel/templateobject.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/documentmodel.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

constexpr int paymentCount = 1000;
const QString paymentsTemplate = u":/Plugins/Templates.qzplugin/PaymentsTemplate.html"_s;

class PlainPayment final : public mintrel::TemplateObject {
public:
    explicit PlainPayment(int index)
    {
        // The title carries <, > and &, and the message carries quotation marks, all of them
        // special in HTML; index 7 gives "Creditor <7> & Sons".
        m_values.insert(u"displayTitle"_s,
                        mintrel::TemplateValue::fromText(u"Creditor <%1> & Sons"_s.arg(index)));
        m_values.insert(u"creditorAccountID"_s,
                        mintrel::TemplateValue::fromText(u"CH93 0076 2011 6238 5295 7"_s));
        m_values.insert(u"message"_s,
                        mintrel::TemplateValue::fromText(u"Invoice \"%1\""_s.arg(index)));
        // A default-made value stored under its key differs from a missing key: value() finds it
        // and returns a filled optional, not nullopt.
        m_values.insert(u"referenceNumber"_s, mintrel::TemplateValue());
        m_values.insert(u"creditorAddress"_s, mintrel::TemplateValue());
        m_values.insert(u"displayAmount"_s, mintrel::TemplateValue::fromText(u"CHF 1’234.50"_s));
        m_values.insert(u"executionDate"_s, mintrel::TemplateValue());
    }

    std::optional<mintrel::TemplateValue> value(QStringView key) const override
    {
        // The hash is keyed by QString, so each look-up first makes a string of the view; that
        // cost falls inside the timed rendering.
        const auto found = m_values.constFind(key.toString());
        if (found == m_values.cend())
            return std::nullopt;
        return *found;
    }

private:
    QHash<QString, mintrel::TemplateValue> m_values;
};

class PlainPage final : public mintrel::TemplateObject {
public:
    PlainPage()
    {
        // The whole list is made once here and kept, so a look-up of "payments" hands back the
        // finished value and builds no payment during rendering.
        mintrel::TemplateValue::List payments;
        for (int index = 0; index < paymentCount; ++index)
            payments.append(
                mintrel::TemplateValue::fromObject(std::make_shared<PlainPayment>(index)));
        m_payments = mintrel::TemplateValue::fromList(std::move(payments));
    }

    std::optional<mintrel::TemplateValue> value(QStringView key) const override
    {
        if (key == u"payments")
            return m_payments;
        if (key == u"currenciesInfoArray")
            return mintrel::TemplateValue::fromList({});
        if (key == u"databaseName")
            return mintrel::TemplateValue::fromText(u"Finances"_s);
        if (key == u"creationDate")
            return mintrel::TemplateValue();
        // Keys outside the four above are reported as absent, unlike creationDate, which is
        // present with an empty value.
        return std::nullopt;
    }

private:
    mintrel::TemplateValue m_payments;
};

// The engine alone: the built-in payment-list template parsed and rendered over a thousand
// payments whose values are ready.
void parseAndRenderPlainValues(benchmark::State &state)
{
    bench::ensureApplication("mintrel_render_bench");
    QFile file(paymentsTemplate);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no built-in template");
        return;
    }
    // The template is read once, before the loop, so reading the file is not timed, while parsing
    // is repeated in each iteration.
    const QByteArray source = file.readAll();
    const mintrel::MintrelObject page(std::make_shared<PlainPage>());
    for (auto _ : state) {
        auto parsed = mintrel::Template::parse(source, paymentsTemplate);
        auto rendered = parsed->render(page);
        benchmark::DoNotOptimize(rendered);
    }
}
BENCHMARK(parseAndRenderPlainValues)->Unit(benchmark::kMillisecond);

// What printing a payment list does: a thousand stored payments in two currencies, their print
// object, the built-in template loaded, parsed and rendered.
void renderPaymentsPageOfStoredPayments(benchmark::State &state)
{
    bench::ensureApplication("mintrel_render_bench");
    auto store = platform::PersistentStore::openInMemory(documentModel());
    // Declared after the store, so the context is destroyed before the store it works on.
    auto context = std::move(*platform::ObjectContext::create(*store));
    QList<Payment *> payments;
    for (int index = 0; index < paymentCount; ++index) {
        Payment *payment = Payment::insertNew(*context);
        // The first argument runs from 100000 to 136963 (999 * 37 = 36963 on top), so no two
        // payments share an amount.
        payment->setAmount(platform::Decimal::fromParts(100000 + index * 37, -2));
        // Every third payment, starting with index 0, is in EUR: 334 of the thousand, against 666
        // in CHF.
        payment->setCurrency(index % 3 == 0 ? u"EUR"_s : u"CHF"_s);
        payment->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
        payment->setMessage(u"Invoice %1"_s.arg(index));
        // The day stays within 1 to 28, so every date exists: index 27 gives 28 April and index 28
        // starts again at 1 April.
        payment->setExecutionDate(QDateTime(QDate(2024, 4, 1 + index % 28), QTime(0, 0)));
        Address *creditor = Address::insertNew(*context);
        creditor->setName(u"Creditor %1 & Sons"_s.arg(index));
        creditor->setPostalCode(u"8001"_s);
        creditor->setCity(u"Zürich"_s);
        payment->setCreditorAddress(creditor);
        payments.append(payment);
    }
    for (auto _ : state) {
        auto page = renderPaymentsPage(paymentsTemplate, payments, u"Finances"_s);
        if (!page)
            state.SkipWithError("the template failed");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(renderPaymentsPageOfStoredPayments)->Unit(benchmark::kMillisecond);

} // namespace
