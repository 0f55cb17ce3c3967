/*
 * Checks the document model and the bank master data model by working with real object stores:
 * which entities exist, how inverse relationships and delete rules behave, which roles the classes
 * adopt and whether the sidebar predicates agree in memory and in SQL. A case on the document
 * usually builds a DocumentFixture, inserts objects through its context and looks at them at once,
 * or saves and fetches them again through a second context. The second context matters: its
 * objects have to be built from stored rows, so a value that lived only in the first context's
 * memory shows up as a failure. The file case and the master data case open a PersistentStore
 * themselves and create their contexts on it. No store is shared between cases, so their order
 * does not matter.
 */
#include <support/model/documentfixture.h>

#include <model/entityinfo.h>
#include <model/masterdatamodel.h>
#include <model/organisingentities.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <model/tablelayout.h>
#include <platform/clock.h>

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;
using platform::ManagedObject;

namespace {

// Returns a set because the order in which a model lists its entities is no part of what the cases
// check. Two descriptions with the same name would fall together into one entry.
QSet<QString> entityNames(const platform::ManagedObjectModel &model)
{
    QSet<QString> names;
    for (const platform::EntityDescription *entity : model.entities())
        names.insert(entity->name());
    return names;
}

// For entities the cases know only by name, without a typed class that offers fetchRequest().
// Everything but the name keeps its default; the Dates lookup adds its predicate to the returned
// copy.
platform::FetchRequest request(const QString &entityName)
{
    platform::FetchRequest made;
    made.entityName = entityName;
    return made;
}

template<typename T>
QList<ManagedObject *> asObjects(const QList<T *> &list)
{
    return QList<ManagedObject *>(list.cbegin(), list.cend());
}

} // namespace

// The null check has to be an ASSERT, since every later line dereferences the model.
TEST(DocumentModel, HoldsFifteenEntitiesInVersionFour)
{
    const auto model = documentModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), u"Document"_s);
    EXPECT_EQ(model->versionIdentifier(), u"4"_s);
    // Set equality fails in both directions, for an entity that is missing as well as for one that
    // was added. Whoever adds an entity has to extend this list too.
    EXPECT_EQ(entityNames(*model),
              (QSet<QString>{u"BasePayment"_s, u"Payment"_s, u"PaymentTemplate"_s,
                             u"DebitAccount"_s, u"PaymentInstruction"_s, u"PaymentsGroup"_s,
                             u"EntityInfo"_s, u"OldVersionDebitData"_s, u"Address"_s, u"Tag"_s,
                             u"SmartFolder"_s, u"SmartFolderConditionObject"_s, u"TableLayout"_s,
                             u"TableLayoutColumn"_s, u"TableLayoutPaymentGroup"_s}));
    // An abstract entity has no rows of its own kind; a fetch on it can only give its subentities,
    // which the next case relies on.
    EXPECT_TRUE(model->entity(u"BasePayment"_s)->isAbstract());
}

// Fetches by the abstract parent and expects each row back as an object of its own C++ class, not
// as a bare BasePayment.
TEST(DocumentModel, FetchingBasePaymentGivesPaymentsAndTemplates)
{
    DocumentFixture document;
    Payment::insertNew(*document.context);
    PaymentTemplate::insertNew(*document.context);
    ASSERT_TRUE(document.context->save());
    // The first context still holds the two inserted instances. A new one has to choose the class
    // from what the store recorded for each row.
    auto context = document.newContext();
    const auto fetched = context->fetch(BasePayment::fetchRequest());
    ASSERT_TRUE(fetched.has_value());
    ASSERT_EQ(fetched->size(), 2);
    // The lambda's pointer turns into a bool, so a failed cast counts as no match. One hit here
    // and one in the next check add up to the two rows, so neither object can be of the wrong
    // class.
    EXPECT_EQ(qsizetype(std::count_if(fetched->cbegin(), fetched->cend(),
                                      [](ManagedObject *o) { return dynamic_cast<Payment *>(o); })),
              1);
    EXPECT_EQ(qsizetype(std::count_if(
                  fetched->cbegin(), fetched->cend(),
                  [](ManagedObject *o) { return dynamic_cast<PaymentTemplate *>(o); })),
              1);
}

// Sets only the to-one end of each pair and reads the to-many end straight away. Nothing is saved
// in this case, so the inverse has to be kept up by the setters in memory and not by a later
// fetch.
TEST(DocumentModel, InversePairsKeepBothEnds)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, u"CH93"_s);
    Payment *payment = Payment::insertNew(*document.context);
    PaymentTemplate *paymentTemplate = PaymentTemplate::insertNew(*document.context);
    auto *order = document.context->insert<PaymentInstruction>(u"PaymentInstruction"_s);
    payment->setDebitAccount(account);
    paymentTemplate->setDebitAccount(account);
    order->setDebitAccount(account);
    // The account has a separate list for each kind of object that points to it. Comparing whole
    // lists also shows that a template does not slip in among the payments.
    EXPECT_EQ(account->payments(), QList<Payment *>{payment});
    EXPECT_EQ(account->paymentTemplates(), QList<PaymentTemplate *>{paymentTemplate});
    EXPECT_EQ(account->paymentInstructions(), QList<PaymentInstruction *>{order});

    // One layout serves a tag, a smart folder and a payment group at the same time, and again each
    // kind has its own inverse list.
    auto *layout = document.context->insert<TableLayout>(u"TableLayout"_s);
    Tag *tag = Tag::insertNew(*document.context);
    SmartFolder *folder = SmartFolder::insertNew(*document.context);
    TableLayoutPaymentGroup *layoutGroup = TableLayoutPaymentGroup::insertNew(*document.context);
    tag->setLayout(layout);
    folder->setLayout(layout);
    layoutGroup->setLayout(layout);
    EXPECT_EQ(layout->tags(), QList<Tag *>{tag});
    EXPECT_EQ(layout->smartFolders(), QList<SmartFolder *>{folder});
    EXPECT_EQ(layout->paymentGroups(), QList<TableLayoutPaymentGroup *>{layoutGroup});

    // Many-to-many: a tag lists payments and templates alike.
    payment->addObject(u"tags"_s, tag);
    paymentTemplate->addObject(u"tags"_s, tag);
    // One addObject on the payment and one on the template give two entries on the tag's side,
    // although its accessor is called payments().
    EXPECT_EQ(tag->payments().size(), 2);
    EXPECT_EQ(payment->tags(), QList<Tag *>{tag});
}

// Builds each ordered relationship so that its final order is the opposite of the order of
// creation. Rows that came back simply in the order they were inserted would therefore fail.
TEST(DocumentModel, OrderedPairsKeepTheirOrderThroughASave)
{
    DocumentFixture document;
    auto *order = document.context->insert<PaymentInstruction>(u"PaymentInstruction"_s);
    auto *first = document.context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
    auto *second = document.context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
    order->addObject(u"childs"_s, first);
    // Index 0 puts the later group in front: childs is now second, first.
    order->insertObject(u"childs"_s, second, 0);
    EXPECT_EQ(first->instruction(), order);
    Payment *a = Payment::insertNew(*document.context);
    Payment *b = Payment::insertNew(*document.context);
    first->addObject(u"payments"_s, a);
    // The same again one level down: the payments of the first group are now b, a.
    first->insertObject(u"payments"_s, b, 0);
    EXPECT_EQ(a->paymentGroup(), first);
    auto *layout = document.context->insert<TableLayout>(u"TableLayout"_s);
    auto *columnA = document.context->insert<TableLayoutColumn>(u"TableLayoutColumn"_s);
    auto *columnB = document.context->insert<TableLayoutColumn>(u"TableLayoutColumn"_s);
    columnA->setId(u"date"_s);
    columnB->setId(u"amount"_s);
    // Sets the whole list at once, in the order given: amount before date, although the date
    // column was created first.
    layout->setObjects(u"columns"_s, {columnB, columnA});
    EXPECT_EQ(columnA->layout(), layout);
    // Pointers of this context say nothing about objects of another one, so the titles are what
    // identifies the payments after the reread.
    a->setTitle(u"a"_s);
    b->setTitle(u"b"_s);
    ASSERT_TRUE(document.context->save());

    auto context = document.newContext();
    const auto orders = context->fetch(PaymentInstruction::fetchRequest());
    // The order of the two conditions matters: the size may only be read once the fetch is known
    // to have succeeded.
    ASSERT_TRUE(orders && orders->size() == 1);
    const auto *reread = dynamic_cast<PaymentInstruction *>(orders->first());
    ASSERT_EQ(reread->childs().size(), 2);
    // Position 0 must hold the group that was inserted in front. It never got a payment, so its
    // empty list identifies it; the group at position 1 has both.
    EXPECT_TRUE(reread->childs().at(0)->payments().isEmpty());
    const QList<Payment *> payments = reread->childs().at(1)->payments();
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments.at(0)->title(), u"b"_s);
    EXPECT_EQ(payments.at(1)->title(), u"a"_s);
    const auto layouts = context->fetch(TableLayout::fetchRequest());
    ASSERT_TRUE(layouts && layouts->size() == 1);
    const QList<TableLayoutColumn *> columns =
        dynamic_cast<TableLayout *>(layouts->first())->columns();
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns.at(0)->id(), u"amount"_s);
}

// Goes through the delete rules in one context and follows the same objects from step to step: a
// related object either goes along with the deleted one or stays and loses its reference to it.
TEST(DocumentModel, OneWayTargetsAreShareableAndDeletesNullifyOrCascade)
{
    DocumentFixture document;
    Payment *first = Payment::insertNew(*document.context);
    Payment *second = Payment::insertNew(*document.context);
    Address *address = Address::insertNew(*document.context);
    first->setCreditorAddress(address);
    second->setUltimateDebtorAddress(address);
    // The address is set on two payments and in two different roles. The second assignment must
    // not take it away from the first payment, as an exclusive pair would.
    EXPECT_EQ(first->creditorAddress(), second->ultimateDebtorAddress());

    // A payment's addresses outlive it; its info goes with it.
    EntityInfo *info = first->info();
    // Nothing here gave the payment an info, so insertNew has to have made one. The pointer is
    // taken before the delete because the check afterwards needs it.
    ASSERT_TRUE(info);
    document.context->deleteObject(first);
    EXPECT_TRUE(info->isDeleted());
    EXPECT_FALSE(address->isDeleted());

    // The account's own address and info go with it; payments and conditions only forget it.
    DebitAccount *account = document.account(u"Main"_s, u"CH93"_s);
    Address *holder = Address::insertNew(*document.context);
    account->setAddress(holder);
    // The account's info is set by hand, and its pointer is kept for the check after the account
    // is gone.
    account->setInfo(EntityInfo::create(*document.context));
    EntityInfo *accountInfo = account->info();
    second->setDebitAccount(account);
    SmartFolderConditionObject *condition =
        SmartFolderConditionObject::insertNew(*document.context);
    condition->setDebitAccount(account);
    SmartFolder *folder = SmartFolder::insertNew(*document.context);
    folder->addObject(u"conditions"_s, condition);
    // Four objects hang on the account at this point. The address and the info must be deleted
    // with it, while the payment and the condition must live on with a null account.
    document.context->deleteObject(account);
    EXPECT_TRUE(holder->isDeleted());
    EXPECT_TRUE(accountInfo->isDeleted());
    EXPECT_EQ(second->debitAccount(), nullptr);
    EXPECT_EQ(condition->debitAccount(), nullptr);
    EXPECT_FALSE(second->isDeleted());

    // The folder is deleted only after the account, so the condition is first seen to outlive its
    // account and then to go with the folder that owns it.
    document.context->deleteObject(folder);
    EXPECT_TRUE(condition->isDeleted());

    // A second round for the remaining rules: an account takes its old version data along, and a
    // layout takes its columns, but a tag that used the layout merely loses it.
    DebitAccount *converted = document.account(u"Old"_s, u"CH56"_s);
    OldVersionDebitData *oldData = OldVersionDebitData::create(*document.context);
    converted->setOldVersionData(oldData);
    auto *layout = document.context->insert<TableLayout>(u"TableLayout"_s);
    auto *column = document.context->insert<TableLayoutColumn>(u"TableLayoutColumn"_s);
    layout->addObject(u"columns"_s, column);
    Tag *tag = Tag::insertNew(*document.context);
    tag->setLayout(layout);
    document.context->deleteObject(converted);
    document.context->deleteObject(layout);
    EXPECT_TRUE(oldData->isDeleted());
    EXPECT_TRUE(column->isDeleted());
    EXPECT_FALSE(tag->isDeleted());
    EXPECT_EQ(tag->layout(), nullptr);
    // Up to here the deletions were only marked in the context. Saving them together shows that
    // the store accepts the objects left behind with their emptied references.
    EXPECT_TRUE(document.context->save());
}

// Removes the group in the middle of a chain of order, group and payment. Both neighbours have to
// let go of it, and the payment has to survive.
TEST(DocumentModel, GroupsAndOrdersLeaveTheirPaymentsWhenDeleted)
{
    DocumentFixture document;
    auto *order = document.context->insert<PaymentInstruction>(u"PaymentInstruction"_s);
    auto *group = document.context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
    Payment *payment = Payment::insertNew(*document.context);
    order->addObject(u"childs"_s, group);
    group->addObject(u"payments"_s, payment);
    document.context->deleteObject(group);
    EXPECT_EQ(payment->paymentGroup(), nullptr);
    EXPECT_TRUE(order->childs().isEmpty());
    EXPECT_FALSE(payment->isDeleted());
}

// The variables are deliberately typed ManagedObject *. A cast from Payment * to one of its own
// bases would be settled by the compiler, while from the common base each cast asks the object at
// run time. The expected refusals count as much as the hits: a template has information but can be
// neither searched nor activated.
TEST(DocumentModel, RolesAreAdoptedByTheirEntities)
{
    DocumentFixture document;
    ManagedObject *payment = Payment::insertNew(*document.context);
    ManagedObject *paymentTemplate = PaymentTemplate::insertNew(*document.context);
    ManagedObject *account = document.account(u"Main"_s, u"CH93"_s);
    ManagedObject *address = Address::insertNew(*document.context);
    ManagedObject *tag = Tag::insertNew(*document.context);
    EXPECT_TRUE(dynamic_cast<HasInformation *>(payment));
    EXPECT_TRUE(dynamic_cast<HasInformation *>(paymentTemplate));
    EXPECT_TRUE(dynamic_cast<HasInformation *>(account));
    EXPECT_FALSE(dynamic_cast<HasInformation *>(address));
    EXPECT_TRUE(dynamic_cast<Searchable *>(payment));
    EXPECT_TRUE(dynamic_cast<Searchable *>(address));
    EXPECT_FALSE(dynamic_cast<Searchable *>(paymentTemplate));
    EXPECT_TRUE(dynamic_cast<Activatable *>(payment));
    EXPECT_TRUE(dynamic_cast<Activatable *>(account));
    EXPECT_FALSE(dynamic_cast<Activatable *>(paymentTemplate));
    EXPECT_FALSE(dynamic_cast<Activatable *>(tag));
}

// The rule for sorting payments into sidebar groups exists twice, as listGroup() on an object and
// as a predicate for the store. One table of cases drives both, so a change to just one of them
// fails here.
TEST(DocumentModel, SidebarPredicatesAgreeInSQLAndInMemory)
{
    DocumentFixture document;
    auto *group = document.context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
    // Being in a group or in the archive outweighs the active flag: "ordered inactive" and
    // "archived inactive" still count as sent. Only when neither holds does isActive decide, true
    // giving payments and false giving trash. The titles must stay distinct because the second
    // half compares sets of titles.
    const struct {
        const char *title;
        bool isActive;
        bool inGroup;
        bool inArchive;
        SidebarGroup expected;
    } cases[] = {
        {"open", true, false, false, SidebarGroup::payments},
        {"trash", false, false, false, SidebarGroup::trash},
        {"ordered", true, true, false, SidebarGroup::sent},
        {"ordered inactive", false, true, false, SidebarGroup::sent},
        {"archived", true, false, true, SidebarGroup::sent},
        {"archived inactive", false, false, true, SidebarGroup::sent},
    };
    for (const auto &c : cases) {
        Payment *payment = Payment::insertNew(*document.context);
        payment->setTitle(QString::fromLatin1(c.title));
        payment->setIsActive(c.isActive);
        payment->setInArchive(c.inArchive);
        // The group is set only where a case wants it; otherwise the payment keeps the empty
        // reference it was inserted with.
        if (c.inGroup)
            payment->setPaymentGroup(group);
        // Asked before the save, so this answer comes from the object in memory alone.
        EXPECT_EQ(payment->listGroup(), c.expected) << c.title;
    }
    ASSERT_TRUE(document.context->save());

    // A fresh context reads the stored rows through SQL.
    auto context = document.newContext();
    for (const SidebarGroup sidebarGroup :
         {SidebarGroup::payments, SidebarGroup::sent, SidebarGroup::trash}) {
        platform::FetchRequest request = Payment::fetchRequest();
        request.predicate = Payment::predicate(sidebarGroup);
        const auto fetched = context->fetch(request);
        ASSERT_TRUE(fetched.has_value());
        QSet<QString> titles;
        for (ManagedObject *object : *fetched)
            titles.insert(dynamic_cast<Payment *>(object)->title().value_or(QString()));
        // Built from the same table, so the three fetches must share out all six rows: one title
        // in payments, one in trash and four in sent. Comparing sets catches a payment missing
        // from its group as well as one that turns up in a wrong group.
        QSet<QString> expected;
        for (const auto &c : cases) {
            if (c.expected == sidebarGroup)
                expected.insert(QString::fromLatin1(c.title));
        }
        EXPECT_EQ(titles, expected) << int(sidebarGroup);
    }
}

// Uses a real file and opens it twice. The inner block ends the first context and store before the
// second open, so nothing but the file can carry the values over.
TEST(DocumentModel, SavesToAFileAndReadsBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Konto.sqlite"_s);
    {
        auto store = platform::PersistentStore::open(path, documentModel());
        ASSERT_TRUE(store.has_value());
        auto context = platform::ObjectContext::create(*store);
        ASSERT_TRUE(context.has_value());
        Payment *payment = Payment::insertNew(**context);
        // Compared as an exact decimal after the reread, so a loss of digits on the way through
        // the file would show.
        payment->setAmount(decimal("1234.05"));
        payment->setRawType(22);
        ASSERT_TRUE((*context)->save());
    }
    auto store = platform::PersistentStore::open(path, documentModel());
    ASSERT_TRUE(store.has_value());
    auto context = platform::ObjectContext::create(*store);
    const auto fetched = (*context)->fetch(Payment::fetchRequest());
    ASSERT_TRUE(fetched && fetched->size() == 1);
    const auto *payment = dynamic_cast<Payment *>(fetched->first());
    EXPECT_EQ(payment->amount(), decimal("1234.05"));
    // Only the raw number 22 was stored; the kind is worked out from it when asked.
    EXPECT_EQ(payment->kind(), PaymentKind::is2);
    // Neither the active flag nor the info was set above. Both have to come from inserting the
    // payment and must have been written with it, including the login name of the user who created
    // it.
    EXPECT_TRUE(payment->isActive());
    ASSERT_TRUE(payment->info());
    EXPECT_EQ(payment->info()->creationUser(), platform::Clock::loginName());
}

// Works with plain ManagedObjects and attribute names, and watches two things a store could easily
// lose: the difference between an unset number and zero, and the type of a value whose attribute
// may hold several types.
TEST(MasterDataModel, HoldsTenEntitiesWithUnsetNumbersAndTypedValues)
{
    const auto model = masterDataModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), u"BankMasterData"_s);
    EXPECT_EQ(entityNames(*model),
              (QSet<QString>{u"BankRecord"_s, u"PostalCode"_s, u"InternationalPayment"_s,
                             u"SEPABank"_s, u"SEPACountry"_s, u"IBANFormat"_s, u"Holiday"_s,
                             u"ConfigurationEntity"_s, u"ConfigurationValue"_s, u"Dates"_s}));

    auto store = platform::PersistentStore::openInMemory(model);
    ASSERT_TRUE(store.has_value());
    auto context = platform::ObjectContext::create(*store);
    ASSERT_TRUE(context.has_value());
    ManagedObject *bank = (*context)->insertObject(u"BankRecord"_s);
    // An explicit zero, while bcNo, newBCNo and headOfficeIID are left alone. After the reread
    // branchID must count as set and the other three must not.
    bank->setValue(u"branchID"_s, 0);
    bank->setValue(u"bank"_s, u"Bank"_s);
    ManagedObject *setting = (*context)->insertObject(u"ConfigurationEntity"_s);
    setting->setValue(u"name"_s, u"maxLength"_s);
    // Here a Decimal and below a bool. The metaType checks after the reread expect exactly these
    // types back, not some number or text of equal value.
    setting->setValue(u"defaultValue"_s, QVariant::fromValue(platform::Decimal(1)));
    ManagedObject *value = (*context)->insertObject(u"ConfigurationValue"_s);
    value->setValue(u"from"_s, 100);
    value->setValue(u"to"_s, 200);
    value->setValue(u"value"_s, true);
    // Sets the to-one end only; the reader later finds this object through the inverse, the
    // setting's values.
    value->setObject(u"configuration"_s, setting);
    ManagedObject *dates = (*context)->insertObject(u"Dates"_s);
    dates->setValue(u"rawType"_s, datesRawType(ExternalData::postalCodes));
    ASSERT_TRUE((*context)->save());

    // A second context on the same store, so the objects below are read from it and are not the
    // ones inserted above.
    auto reader = platform::ObjectContext::create(*store);
    const auto banks = (*reader)->fetch(request(u"BankRecord"_s));
    ASSERT_TRUE(banks && banks->size() == 1);
    EXPECT_FALSE(banks->first()->isSet(u"bcNo"_s));
    EXPECT_FALSE(banks->first()->isSet(u"newBCNo"_s));
    EXPECT_FALSE(banks->first()->isSet(u"headOfficeIID"_s));
    EXPECT_TRUE(banks->first()->isSet(u"branchID"_s));

    const auto settings = (*reader)->fetch(request(u"ConfigurationEntity"_s));
    ASSERT_TRUE(settings && settings->size() == 1);
    const QVariant defaultValue = settings->first()->value(u"defaultValue"_s);
    EXPECT_EQ(defaultValue.metaType(), QMetaType::fromType<platform::Decimal>());
    const QList<ManagedObject *> values = settings->first()->objects(u"values"_s);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.first()->value(u"value"_s).metaType(), QMetaType::fromType<bool>());

    platform::FetchRequest datesRequest = request(u"Dates"_s);
    // Saved through datesRawType() but searched with the bare 3. This pins the stored number, so
    // renumbering the mapping would fail here.
    datesRequest.predicate = platform::Predicate::format(u"rawType = %@"_s, QVariant(3));
    const auto found = (*reader)->fetch(datesRequest);
    ASSERT_TRUE(found && found->size() == 1);

    // Deleting a setting takes its values along.
    (*reader)->deleteObject(settings->first());
    EXPECT_TRUE(values.first()->isDeleted());
}
