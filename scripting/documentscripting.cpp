#include "documentscripting.h"

#include <model/basepayment.h>
#include <model/paymentinstruction.h>
#include <platform/store/objectcontext.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using platform::SortDescriptor;

template<typename T>
std::optional<QList<T *>> fetchAll(platform::ObjectContext *context, const QString &entity,
                                   QList<SortDescriptor> sort)
{
    if (!context)
        return std::nullopt;
    platform::FetchRequest request;
    request.entityName = entity;
    request.sortDescriptors = std::move(sort);
    const auto fetched = context->fetch(request);
    if (!fetched)
        return std::nullopt;
    QList<T *> result;
    for (platform::ManagedObject *object : *fetched) {
        if (auto *typed = dynamic_cast<T *>(object))
            result.append(typed);
    }
    return result;
}

} // namespace

DocumentScripting::DocumentScripting(platform::ObjectContext *context,
                                     ScriptingReference documentSpecifier,
                                     DocumentScriptingHooks hooks)
    : m_context(context)
    , m_documentSpecifier(std::move(documentSpecifier))
    , m_hooks(std::move(hooks))
{}

ObjectSpecifierBuilder DocumentScripting::builder(const QString &key, qsizetype index) const
{
    return [context = m_context, document = m_documentSpecifier, key,
            index](platform::ManagedObject &object) -> std::optional<ScriptingReference> {
        if (!context || document.keyClass.isEmpty())
            return std::nullopt;
        ScriptingReference specifier;
        specifier.form = ScriptingReference::Form::Index;
        specifier.containerClass = document.keyClass;
        specifier.container = std::make_shared<const ScriptingReference>(document);
        specifier.key = key;
        specifier.index = index;
        if (dynamic_cast<PaymentInstruction *>(&object))
            specifier.keyClass = PaymentInstruction::scriptingClass.toString();
        else if (dynamic_cast<Payment *>(&object))
            specifier.keyClass = Payment::scriptingClass.toString();
        return specifier;
    };
}

std::optional<QList<PaymentInstruction *>> DocumentScripting::payInstructions()
{
    auto orders = fetchAll<PaymentInstruction>(
        m_context, PaymentInstruction::entityName.toString(),
        {{u"creationDate"_s, false, SortDescriptor::Comparison::CodePoint},
         {u"name"_s, true, SortDescriptor::Comparison::CodePoint}});
    if (orders) {
        for (qsizetype i = 0; i < orders->size(); ++i)
            orders->at(i)->setObjectSpecifierBuilder(builder(u"payInstructions"_s, i));
    }
    return orders;
}

std::optional<QList<Payment *>> DocumentScripting::payments()
{
    auto payments =
        fetchAll<Payment>(m_context, Payment::entityName.toString(),
                          {{u"isActive"_s, false, SortDescriptor::Comparison::CodePoint},
                           {u"executionDate"_s, false, SortDescriptor::Comparison::CodePoint},
                           {u"title"_s, true, SortDescriptor::Comparison::CodePoint}});
    if (payments) {
        for (qsizetype i = 0; i < payments->size(); ++i)
            payments->at(i)->setObjectSpecifierBuilder(builder(u"payments"_s, i));
    }
    return payments;
}

std::optional<QList<PaymentInstruction *>> DocumentScripting::selectedPayInstructions()
{
    if (!m_hooks.selectedInstructions)
        return std::nullopt;
    const auto selected = m_hooks.selectedInstructions();
    if (!selected)
        return std::nullopt;
    const auto all = payInstructions();
    for (PaymentInstruction *order : *selected) {
        // An order missing from the list gets no specifier rather than another order's.
        const qsizetype index = all ? all->indexOf(order) : -1;
        order->setObjectSpecifierBuilder(index < 0 ? ObjectSpecifierBuilder()
                                                   : builder(u"payInstructions"_s, index));
    }
    return selected;
}

std::optional<QList<Payment *>> DocumentScripting::selectedPayments()
{
    if (!m_hooks.selectedPayments)
        return std::nullopt;
    const auto selected = m_hooks.selectedPayments();
    if (!selected)
        return std::nullopt;
    const auto all = payments();
    for (Payment *payment : *selected) {
        const qsizetype index = all ? all->indexOf(payment) : -1;
        payment->setObjectSpecifierBuilder(index < 0 ? ObjectSpecifierBuilder()
                                                     : builder(u"payments"_s, index));
    }
    return selected;
}

void DocumentScripting::handleDisplayCommand(const QString &commandName)
{
    if (commandName == u"display payment instructions window"_s) {
        if (m_hooks.showPaymentInstructions)
            m_hooks.showPaymentInstructions();
    } else if (commandName == u"display payments window"_s) {
        if (m_hooks.showPayments)
            m_hooks.showPayments();
    }
}

QString DocumentScripting::describe(const ScriptingReference &specifier)
{
    QString text = specifier.key;
    if (specifier.form == ScriptingReference::Form::Index)
        text += u'[' + QString::number(specifier.index) + u']';
    if (specifier.container)
        text += u" of "_s + describe(*specifier.container);
    else if (text.isEmpty())
        text = specifier.keyClass;
    return text;
}

} // namespace tarnwick
