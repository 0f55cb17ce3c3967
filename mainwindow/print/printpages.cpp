/*
 * Renders print pages to HTML text. Both public functions wrap their data as a template object and
 * pass it to render, which loads the template, runs it and returns the first error unchanged.
 */
#include "printpages.h"

#include "paymentsprintobject.h"
#include "templatekeys.h"

#include <mintrel/mintrelobject.h>
#include <mintrel/template.h>
#include <mintrel/templateobject.h>

#include <memory>

namespace tarnwick {

using platform::Expected;
using platform::Unexpected;

namespace {

// The template file is loaded again on every call, so an edited template takes effect at the next
// print.
Expected<QString, mintrel::TemplateError>
render(const QString &templateFile, std::shared_ptr<const mintrel::TemplateObject> object)
{
    const auto parsed = mintrel::Template::load(templateFile);
    if (!parsed)
        return Unexpected(parsed.error());
    const mintrel::MintrelObject dataSource(std::move(object));
    const auto page = parsed->render(dataSource);
    if (!page)
        return Unexpected(page.error());
    return QString::fromUtf8(*page);
}

} // namespace

Expected<QString, mintrel::TemplateError> renderPaymentsPage(const QString &templateFile,
                                                             const QList<Payment *> &payments,
                                                             const QString &databaseName)
{
    return render(templateFile, templateObject(PaymentsPrintObject(payments, databaseName)));
}

Expected<QString, mintrel::TemplateError>
renderPaymentInstructionPage(const QString &templateFile, const PaymentInstruction &instruction,
                             const QString &databaseName)
{
    // The wrapper refers to the instruction without copying it; that holds because rendering ends
    // before this call returns, and the page is plain text.
    return render(templateFile, templateObject(instruction, databaseName));
}

} // namespace tarnwick
