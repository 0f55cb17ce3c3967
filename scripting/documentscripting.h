#pragma once

#include <model/scriptingreference.h>

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

class Payment;
class PaymentInstruction;

/// What a document's windows tell scripts. A selection hook is empty while its window is not
/// open; the window actions bring their window to front, making it when needed.
struct DocumentScriptingHooks {
    std::function<std::optional<QList<PaymentInstruction *>>()> selectedInstructions;
    std::function<std::optional<QList<Payment *>>()> selectedPayments;
    std::function<void()> showPaymentInstructions;
    std::function<void()> showPayments;
};

/// A document's element lists and display commands as scripts see them. Every object handed
/// out gets a specifier naming it as element i of one of the document's lists.
class DocumentScripting {
public:
    /// \a context is held weakly: once it is gone, lists answer none and specifiers none.
    DocumentScripting(platform::ObjectContext *context, ScriptingReference documentSpecifier,
                      DocumentScriptingHooks hooks);

    /// Every payment order, newest first, then by name.
    std::optional<QList<PaymentInstruction *>> payInstructions();
    /// Every payment, active ones first, then the latest execution date, then by title.
    std::optional<QList<Payment *>> payments();
    /// The orders selected in the payment-orders window; none without that window.
    std::optional<QList<PaymentInstruction *>> selectedPayInstructions();
    /// The payments selected in the main window; none without that window.
    std::optional<QList<Payment *>> selectedPayments();

    /// "display payment instructions window" and "display payments window" run their window
    /// actions; any other name does nothing.
    void handleDisplayCommand(const QString &commandName);

    const DocumentScriptingHooks &hooks() const { return m_hooks; }

    /// Text for a specifier: "payments[2] of document", innermost first.
    static QString describe(const ScriptingReference &specifier);

private:
    ObjectSpecifierBuilder builder(const QString &key, qsizetype index) const;

    QPointer<platform::ObjectContext> m_context;
    ScriptingReference m_documentSpecifier;
    DocumentScriptingHooks m_hooks;
};

} // namespace tarnwick
