#pragma once

#include "codelineparser.h"
#include "paymentviewmodel.h"

#include <model/storedcodes.h>
#include <platform/store/predicate.h>

#include <yorvel/codeline.h>

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}
class PaymentTemplate;

/// A template found for a code line, with the parts of it the editor copies.
struct TemplateChoice {
    PaymentTemplate *paymentTemplate = nullptr;
    PaymentViewModel::TemplateFillingType filling;
};

/// What the template search field reports when editing ends: the template or none, the filling
/// type (-1 without a template) and the recognised code.
struct TemplateSearchReport {
    PaymentTemplate *paymentTemplate = nullptr;
    int fillingType = -1;
    OBJCCode code;
};

/// The predicates that find the templates for a typed text: by title and creditor names from
/// the first character, by account from the fourth. The text is matched literally.
QList<platform::Predicate> templateSearchPredicates(const QString &text);
/// The templates a typed text finds, in store order; none without context, for an empty text
/// or when the fetch fails. Bank cheques are never found.
QList<PaymentTemplate *> searchTemplates(const QString &text, platform::ObjectContext *context);

/// The templates that fit the edited payment, by its form.
QList<PaymentTemplate *> matchingTemplates(const PaymentViewModel &model,
                                           platform::ObjectContext &context);
QList<PaymentTemplate *> matchingTemplates(PaymentViewType viewType, const QString &number,
                                           platform::ObjectContext &context);
QList<PaymentTemplate *> matchingOrangeTemplates(const PaymentViewModel &model,
                                                 platform::ObjectContext &context);
QList<PaymentTemplate *> matchingRedTemplates(const PaymentViewModel &model,
                                              platform::ObjectContext &context);
QList<PaymentTemplate *> matchingCashTemplates(const PaymentViewModel &model,
                                               platform::ObjectContext &context);

/// Both references cut to six characters when they have seven or more; the template's must
/// exist.
bool sameReferencePrefix(const std::optional<QString> &templateReference,
                         const std::optional<QString> &other);

/// The template for an orange slip's code line; none (filling 0) when no template has its
/// account.
TemplateChoice templateForOrangeCodeLine(const yorvel::CodeLine &codeLine,
                                         platform::ObjectContext &context);
/// The template for a red slip; the IID is compared as the clearing number of its bank record
/// in \a masterData when there is one.
TemplateChoice templateForRedCodeLine(const std::optional<QString> &iid, const QString &number,
                                      platform::ObjectContext &context,
                                      platform::ObjectContext *masterData);
/// `templateForRedCodeLine` against the master-data view context.
TemplateChoice templateForRedCodeLine(const std::optional<QString> &iid, const QString &number,
                                      platform::ObjectContext &context);

/// What the search field reports for a recognised code when editing ends: always for orange
/// and red slips, for the other codes only while the list shows no templates.
std::optional<TemplateSearchReport> templateReportAfterEditing(const CodeLineParser::Code &code,
                                                               platform::ObjectContext *context,
                                                               bool listIsEmpty);

/// `templateReportAfterEditing` for the text of the search field: none when the text is no
/// code the code-line parser recognises.
std::optional<TemplateSearchReport>
templateReportAfterEditing(const QString &text, platform::ObjectContext *context, bool listIsEmpty);

} // namespace tarnwick
