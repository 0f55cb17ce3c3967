/*
 * Describes the document's entities with their attributes, defaults, relationships and delete
 * rules, and hands the result out as one shared, read-only model. The first call to
 * documentModel() builds it: the builder gets the text limit, then the entities, then the computed
 * keys, and is asked for the finished model last. A relationship with an inverse is declared on
 * both entities, and the two declarations have to name each other. The factories create the C++
 * classes that the computed keys later cast to.
 */
#include "documentmodel.h"

#include "address.h"
#include "basepayment.h"
#include "debitaccount.h"
#include "organisingentities.h"
#include "paymentinstruction.h"
#include "paymentsgroup.h"
#include "tablelayout.h"

#include <model/entityinfo.h>

#include <QtGlobal>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::AttributeType;
using platform::DeleteRule;
using platform::ManagedObject;
using platform::ModelBuilder;
using platform::Ordering;

namespace {

// Texts that lists, print templates and scripts read by key.
template<typename T, typename Function>
platform::ComputedKey computedText(Function function)
{
    // The lambda keeps its own copy of the member function pointer, so it can outlive this call.
    // The key may be asked of an object of another class; the cast then gives null and the answer
    // is an invalid QVariant instead of a call on the wrong type.
    return [function](const ManagedObject &object) -> QVariant {
        const T *typed = dynamic_cast<const T *>(&object);
        return typed ? QVariant(std::invoke(function, *typed)) : QVariant();
    };
}

// Names entities that are already described, with the same parent as before, to add keys that are
// worked out on reading. The functions behind them belong to the classes the factories create.
void addComputedKeys(ModelBuilder &builder)
{
    builder.entity(u"Payment"_s, u"BasePayment"_s)
        .computed(u"displayTitle"_s, computedText<Payment>(&Payment::displayTitle))
        .computed(u"displayAccountingText"_s,
                  computedText<Payment>(&Payment::displayAccountingText))
        .computed(u"relativeAccountingText"_s,
                  computedText<Payment>(&Payment::relativeAccountingText))
        .computed(u"displayAmount"_s, computedText<Payment>(&Payment::displayAmount))
        .computed(u"amountText"_s, computedText<Payment>(&Payment::amountText))
        .computed(u"displayCreditor"_s, computedText<Payment>(&Payment::displayCreditor))
        .computed(u"invoiceInfo"_s, computedText<Payment>(&Payment::invoiceInfo))
        .computed(u"invoiceNo"_s, computedText<Payment>(&Payment::invoiceNo));
    // A template stores its account as "templateDebitAccount". This key lets a reader ask a
    // payment and a template alike for "debitAccount", while only the payment has a stored
    // relationship of that name.
    builder.entity(u"PaymentTemplate"_s, u"BasePayment"_s)
        .computed(u"debitAccount"_s, [](const ManagedObject &object) {
            return object.value(u"templateDebitAccount"_s);
        });
    builder.entity(u"PaymentsGroup"_s)
        .computed(u"displayTotalAmount"_s,
                  computedText<PaymentsGroup>(&PaymentsGroup::displayTotalAmount));
    builder.entity(u"Address"_s)
        .computed(u"codeAndCity"_s, computedText<Address>(&Address::codeAndCity))
        .computed(u"fullAddress"_s, computedText<Address>(&Address::fullAddress));
}

std::shared_ptr<const platform::ManagedObjectModel> buildDocumentModel()
{
    // documentMapping3to4() uses this model as its destination and pairs entities by name. An
    // entity renamed here would no longer be found in version 3, and the migration would leave it
    // out.
    ModelBuilder builder(u"Document"_s, u"4"_s);
    builder.setTextLimit(documentTextLimit);
    // Holds what payments and templates have in common. It is abstract and has no factory, so
    // objects are made only of the two entities derived from it. The addresses are merely referred
    // to and outlive the payment, whereas the info is deleted with it. Amount and invoice date
    // have no default and so start without a value, while the raw codes start at 0.
    builder.entity(u"BasePayment"_s)
        .abstract()
        .attribute(u"amount"_s, AttributeType::Decimal)
        .attribute(u"currency"_s, AttributeType::String)
        .attribute(u"creditorAccountID"_s, AttributeType::String)
        .attribute(u"creditorAgentID"_s, AttributeType::String)
        .attribute(u"creditorAgentAccountID"_s, AttributeType::String)
        .attribute(u"isCreditorAgentBIC"_s, AttributeType::Boolean, false)
        .attribute(u"referenceNumber"_s, AttributeType::String)
        .attribute(u"message"_s, AttributeType::String)
        .attribute(u"title"_s, AttributeType::String)
        .attribute(u"accountingText"_s, AttributeType::String)
        .attribute(u"accountingCreditID"_s, AttributeType::String)
        .attribute(u"invoiceID"_s, AttributeType::String)
        .attribute(u"invoiceDate"_s, AttributeType::Day)
        .attribute(u"instructionForDebtorAgent"_s, AttributeType::String)
        .attribute(u"isSalaryPayment"_s, AttributeType::Boolean, false)
        .attribute(u"rawType"_s, AttributeType::Int32, 0)
        .attribute(u"rawViewType"_s, AttributeType::Int32, 0)
        .attribute(u"rawChargeBearer"_s, AttributeType::Int32, 0)
        .attribute(u"rawServiceLevelCode"_s, AttributeType::Int32, 0)
        .toOne(u"creditorAddress"_s, u"Address"_s, {}, DeleteRule::Nullify)
        .toOne(u"creditorAgentAddress"_s, u"Address"_s, {}, DeleteRule::Nullify)
        .toOne(u"ultimateCreditorAddress"_s, u"Address"_s, {}, DeleteRule::Nullify)
        .toOne(u"ultimateDebtorAddress"_s, u"Address"_s, {}, DeleteRule::Nullify)
        .toOne(u"info"_s, u"EntityInfo"_s, {}, DeleteRule::Cascade)
        .toMany(u"tags"_s, u"Tag"_s, u"payments"_s, DeleteRule::Nullify);
    // A new payment is active, not done and not archived. Each payment refers to at most one
    // account and one group; both know it through their own "payments", so those names must stay
    // in step on all three entities. Deleting the payment leaves account and group in place.
    builder.entity(u"Payment"_s, u"BasePayment"_s)
        .attribute(u"executionDate"_s, AttributeType::Day)
        .attribute(u"isActive"_s, AttributeType::Boolean, true)
        .attribute(u"isDone"_s, AttributeType::Boolean, false)
        .attribute(u"inArchive"_s, AttributeType::Boolean, false)
        .attribute(u"id"_s, AttributeType::String)
        .attribute(u"endToEndID"_s, AttributeType::String)
        .attribute(u"formCode"_s, AttributeType::Int32, 0)
        .attribute(u"rawLegacyType"_s, AttributeType::Int32, 0)
        .attribute(u"senderCurrencyISO"_s, AttributeType::String)
        .attribute(u"taxAccountID"_s, AttributeType::String)
        .attribute(u"searchString"_s, AttributeType::String)
        .attribute(u"searchDateString"_s, AttributeType::String)
        .toOne(u"debitAccount"_s, u"DebitAccount"_s, u"payments"_s, DeleteRule::Nullify)
        .toOne(u"paymentGroup"_s, u"PaymentsGroup"_s, u"payments"_s, DeleteRule::Nullify)
        .factory([] { return std::make_unique<Payment>(); });
    // A new template counts as not valid until the flag is set. The account lists its templates
    // under "paymentTemplates", apart from its payments, so neither list has to be filtered by
    // kind.
    builder.entity(u"PaymentTemplate"_s, u"BasePayment"_s)
        .attribute(u"isValid"_s, AttributeType::Boolean, false)
        .attribute(u"ocrReferenceNumber"_s, AttributeType::String)
        // Sibling entities share one table, so the store refuses a second "debitAccount" in
        // the hierarchy; the template keeps its account under its own name.
        .toOne(u"templateDebitAccount"_s, u"DebitAccount"_s, u"paymentTemplates"_s,
               DeleteRule::Nullify)
        .factory([] { return std::make_unique<PaymentTemplate>(); });
    // The address, the info and the old version data belong to the account and are deleted with
    // it; payments, templates and instructions stay and merely lose their account. The defaults
    // read differently: rawFormat 0 lies outside 1 to 2, so debitAccountFormat() gives none for a
    // new account, while rawDebitAdvice 0 is the valid case `no`.
    builder.entity(u"DebitAccount"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"number"_s, AttributeType::String)
        .attribute(u"currency"_s, AttributeType::String)
        .attribute(u"rawFormat"_s, AttributeType::Int16, 0)
        .attribute(u"fileTemplate"_s, AttributeType::String)
        .attribute(u"storageLocation"_s, AttributeType::String)
        .attribute(u"feeAccountNumber"_s, AttributeType::String)
        .attribute(u"rawDebitAdvice"_s, AttributeType::Int32, 0)
        .attribute(u"accountingDebitID"_s, AttributeType::String)
        .attribute(u"ebankingURL"_s, AttributeType::String)
        .attribute(u"ebankingBrowser"_s, AttributeType::String)
        .attribute(u"isActive"_s, AttributeType::Boolean, true)
        .attribute(u"isDefault"_s, AttributeType::Boolean, false)
        .attribute(u"isDone"_s, AttributeType::Boolean, false)
        .toOne(u"address"_s, u"Address"_s, {}, DeleteRule::Cascade)
        .toOne(u"info"_s, u"EntityInfo"_s, {}, DeleteRule::Cascade)
        .toOne(u"oldVersionData"_s, u"OldVersionDebitData"_s, {}, DeleteRule::Cascade)
        .toMany(u"payments"_s, u"Payment"_s, u"debitAccount"_s, DeleteRule::Nullify)
        .toMany(u"paymentTemplates"_s, u"PaymentTemplate"_s, u"templateDebitAccount"_s,
                DeleteRule::Nullify)
        .toMany(u"paymentInstructions"_s, u"PaymentInstruction"_s, u"debitAccount"_s,
                DeleteRule::Nullify)
        .factory([] { return std::make_unique<DebitAccount>(); });
    // The groups in "childs" keep their order, and deleting an instruction releases them instead
    // of deleting them. The sum has no default, so a new instruction has none, unlike a group,
    // whose total starts at zero.
    builder.entity(u"PaymentInstruction"_s)
        .attribute(u"id"_s, AttributeType::String)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"creationDate"_s, AttributeType::Date)
        .attribute(u"path"_s, AttributeType::String)
        .attribute(u"sum"_s, AttributeType::Decimal)
        .attribute(u"inArchive"_s, AttributeType::Boolean, false)
        .toMany(u"childs"_s, u"PaymentsGroup"_s, u"instruction"_s, DeleteRule::Nullify,
                Ordering::Ordered)
        .toOne(u"debitAccount"_s, u"DebitAccount"_s, u"paymentInstructions"_s, DeleteRule::Nullify)
        .factory([] { return std::make_unique<PaymentInstruction>(); });
    // The total starts as a Decimal zero, wrapped with fromValue because QVariant has no
    // constructor for that type. The payments keep their order within the group and survive its
    // deletion, as the rule is Nullify on both sides.
    builder.entity(u"PaymentsGroup"_s)
        .attribute(u"id"_s, AttributeType::String)
        .attribute(u"currency"_s, AttributeType::String)
        .attribute(u"executionDate"_s, AttributeType::Day)
        .attribute(u"totalAmount"_s, AttributeType::Decimal,
                   QVariant::fromValue(platform::Decimal(0)))
        .attribute(u"batchBooking"_s, AttributeType::Boolean, false)
        .attribute(u"isSalary"_s, AttributeType::Boolean, false)
        .attribute(u"isSEPA"_s, AttributeType::Boolean, false)
        .attribute(u"rawDebitAdvice"_s, AttributeType::Int32, 0)
        .attribute(u"rawInstructionPriority"_s, AttributeType::Int32, 0)
        .attribute(u"rawPaymentMethod"_s, AttributeType::Int32, 0)
        .toOne(u"instruction"_s, u"PaymentInstruction"_s, u"childs"_s, DeleteRule::Nullify)
        .toMany(u"payments"_s, u"Payment"_s, u"paymentGroup"_s, DeleteRule::Nullify,
                Ordering::Ordered)
        .factory([] { return std::make_unique<PaymentsGroup>(); });
    // Payments, templates and accounts point here without an inverse and delete their info along
    // with themselves. Each therefore needs an info of its own: one shared by two owners would go
    // with the first of them deleted.
    builder.entity(u"EntityInfo"_s)
        .attribute(u"creationDate"_s, AttributeType::Date)
        .attribute(u"creationUser"_s, AttributeType::String)
        .attribute(u"modificationDate"_s, AttributeType::Date)
        .attribute(u"modificationUser"_s, AttributeType::String)
        .factory([] { return std::make_unique<EntityInfo>(); });
    // Only a debit account refers to this, and it takes the data with it when deleted. The format
    // is kept here in 32 bits, whereas the account's own rawFormat has 16.
    builder.entity(u"OldVersionDebitData"_s)
        .attribute(u"accountID"_s, AttributeType::String)
        .attribute(u"clearingID"_s, AttributeType::String)
        .attribute(u"rawFormat"_s, AttributeType::Int32, 0)
        .attribute(u"template"_s, AttributeType::String)
        .factory([] { return std::make_unique<OldVersionDebitData>(); });
    // Has no way back to the objects that use it, since those relationships name no inverse. What
    // a deletion does depends on the user: a payment leaves the address, a debit account takes it
    // along. The search string falls under the larger text limit, the other fields under the
    // ordinary one.
    builder.entity(u"Address"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"street"_s, AttributeType::String)
        .attribute(u"buildingNo"_s, AttributeType::String)
        .attribute(u"postalCode"_s, AttributeType::String)
        .attribute(u"city"_s, AttributeType::String)
        .attribute(u"countryCode"_s, AttributeType::String)
        .attribute(u"searchString"_s, AttributeType::String)
        .factory([] { return std::make_unique<Address>(); });
    // Points to BasePayment, not Payment, so that templates can carry tags as well. Both ends are
    // to-many: a payment may have several tags, and a tag several payments.
    builder.entity(u"Tag"_s)
        .attribute(u"stringValue"_s, AttributeType::String)
        .toMany(u"payments"_s, u"BasePayment"_s, u"tags"_s, DeleteRule::Nullify)
        .toOne(u"layout"_s, u"TableLayout"_s, u"tags"_s, DeleteRule::Nullify)
        .factory([] { return std::make_unique<Tag>(); });
    // Owns its conditions, which are deleted with it and kept in no particular order. The layout
    // is only used, may serve several folders and stays when the folder goes.
    builder.entity(u"SmartFolder"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"type"_s, AttributeType::Int32, 0)
        .attribute(u"fromArchive"_s, AttributeType::Boolean, false)
        .attribute(u"fromTrash"_s, AttributeType::Boolean, false)
        .toMany(u"conditions"_s, u"SmartFolderConditionObject"_s, {}, DeleteRule::Cascade)
        .toOne(u"layout"_s, u"TableLayout"_s, u"smartFolders"_s, DeleteRule::Nullify)
        .factory([] { return std::make_unique<SmartFolder>(); });
    // Both values are kept as text, with the integer "valueType" beside them. An account or a tag
    // is held as a relationship instead, so it does not have to be found again from a text.
    builder.entity(u"SmartFolderConditionObject"_s)
        .attribute(u"type"_s, AttributeType::Int32, 0)
        .attribute(u"valueType"_s, AttributeType::Int32, 0)
        .attribute(u"value1"_s, AttributeType::String)
        .attribute(u"value2"_s, AttributeType::String)
        .toOne(u"debitAccount"_s, u"DebitAccount"_s, {}, DeleteRule::Nullify)
        .toOne(u"tag"_s, u"Tag"_s, {}, DeleteRule::Nullify)
        .factory([] { return std::make_unique<SmartFolderConditionObject>(); });
    // Only the columns belong to the layout: they are ordered and deleted with it. Payment groups,
    // smart folders and tags just use the layout, so deleting it leaves them without one.
    builder.entity(u"TableLayout"_s)
        .attribute(u"name"_s, AttributeType::String)
        .attribute(u"isDefault"_s, AttributeType::Boolean, false)
        .attribute(u"isLastUsed"_s, AttributeType::Boolean, false)
        .attribute(u"sortOrderColumn"_s, AttributeType::String)
        .attribute(u"ascending"_s, AttributeType::Boolean, true)
        .toMany(u"columns"_s, u"TableLayoutColumn"_s, u"layout"_s, DeleteRule::Cascade,
                Ordering::Ordered)
        .toMany(u"paymentGroups"_s, u"TableLayoutPaymentGroup"_s, u"layout"_s, DeleteRule::Nullify)
        .toMany(u"smartFolders"_s, u"SmartFolder"_s, u"layout"_s, DeleteRule::Nullify)
        .toMany(u"tags"_s, u"Tag"_s, u"layout"_s, DeleteRule::Nullify)
        .factory([] { return std::make_unique<TableLayout>(); });
    // A new column is displayed and has the width 0.0 until one is set. Its position is not an
    // attribute; it comes from the ordered "columns" of the layout.
    builder.entity(u"TableLayoutColumn"_s)
        .attribute(u"id"_s, AttributeType::String)
        .attribute(u"isDisplayed"_s, AttributeType::Boolean, true)
        .attribute(u"width"_s, AttributeType::Double, 0.0)
        .toOne(u"layout"_s, u"TableLayout"_s, u"columns"_s, DeleteRule::Nullify)
        .factory([] { return std::make_unique<TableLayoutColumn>(); });
    // Ties a group number and an account to a layout. It outlives both, since neither the layout
    // nor the account deletes it.
    builder.entity(u"TableLayoutPaymentGroup"_s)
        .attribute(u"rawGroup"_s, AttributeType::Int16, 0)
        .toOne(u"account"_s, u"DebitAccount"_s, {}, DeleteRule::Nullify)
        .toOne(u"layout"_s, u"TableLayout"_s, u"paymentGroups"_s, DeleteRule::Nullify)
        .factory([] { return std::make_unique<TableLayoutPaymentGroup>(); });

    // Has to come before build(), which turns the descriptions collected so far into the model.
    addComputedKeys(builder);
    auto model = builder.build();
    // An error here comes from the descriptions above, not from a document. The message is logged
    // first, so the detail is known before the assertion stops a debug build.
    if (!model)
        qCritical("The %s model is inconsistent: %s", "document",
                  qUtf8Printable(model.error().detail));
    Q_ASSERT_X(model.has_value(), "documentModel", "the document model is consistent");
    // A build without assertions gets this far even after an error, and the caller then receives a
    // null pointer.
    return model ? *model : nullptr;
}

} // namespace

// The entity is left out of account: the two search attributes get the large limit wherever they
// occur. So "searchString" of a payment or an address may have 1,048,576 characters, and "message"
// 32,767. A new attribute gets the field limit unless it is named here.
qsizetype documentTextLimit(const QString &, const QString &attribute)
{
    if (attribute == u"searchString"_s || attribute == u"searchDateString"_s)
        return documentSearchStringLength;
    return documentFieldLength;
}

std::shared_ptr<const platform::ManagedObjectModel> documentModel()
{
    // Built on the first call and kept for the life of the program; C++ guarantees that this
    // happens once even if several threads call together. A null result is kept as well, so a
    // failed build is not tried again.
    static const std::shared_ptr<const platform::ManagedObjectModel> model = buildDocumentModel();
    return model;
}

} // namespace tarnwick
