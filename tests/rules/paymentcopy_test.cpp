/*
 * Checks what copyPayment takes over from an original payment, what it sets anew and what it looks
 * up or rebuilds. The helpers build a payment in the state of one already sent, with addresses,
 * tags, a group and identifiers, inside the context of a DocumentFixture. A copy goes either into
 * that same context or into that of a second fixture, which stands for another document. Both
 * fixtures must outlive the payments compared, as originals and copies are read through their
 * contexts.
 */
#include <support/model/documentfixture.h>

#include <model/entityinfo.h>
#include <model/organisingentities.h>
#include <model/paymentsgroup.h>
#include <platform/clock.h>
#include <rules/paymentcopy.h>

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Accounts in different documents get this number under different names, so a copy that lands on
// the right account can only have found it by the number.
const QString ibanA = u"CH9300762011623852957"_s;

// All parts but name and city are fixed, so the full address can be foretold: "Muster AG" and
// "Zürich" give "Muster AG, Bahnhofstrasse, 1, 8001, Zürich".
Address *address(platform::ObjectContext &context, const QString &name, const QString &city)
{
    Address *made = Address::insertNew(context);
    made->setName(name);
    made->setStreet(u"Bahnhofstrasse"_s);
    made->setBuildingNo(u"1"_s);
    made->setPostalCode(u"8001"_s);
    made->setCity(city);
    made->setCountryCode(u"CH"_s);
    return made;
}

// Inserts a new tag on each call, even when the context already holds one with this text; reusing
// a tag is left to the code under test.
Tag *tag(platform::ObjectContext &context, const QString &text)
{
    Tag *made = Tag::insertNew(context);
    made->setStringValue(text);
    return made;
}

// Sets what a copy must drop (id, end-to-end ID, archive mark, inactive state, group) next to what
// it must keep. The ultimate creditor stays unset, so that a copy can be seen to leave a missing
// address missing.
Payment *sentPayment(DocumentFixture &document, DebitAccount *account)
{
    Payment *source =
        document.payment(account, "250.40", u"CHF"_s, DocumentFixture::day(2025, 3, 14));
    source->setCreditorAddress(address(*document.context, u"Muster AG"_s, u"Zürich"_s));
    source->setCreditorAgentAddress(address(*document.context, u"Bank"_s, u"Bern"_s));
    source->setUltimateDebtorAddress(address(*document.context, u"Debtor"_s, u"Basel"_s));
    source->setMessage(u"Rechnung 17"_s);
    source->setTitle(u"Miete"_s);
    source->setRawType(3);
    source->setRawViewType(2);
    source->setFormCode(836);
    source->setRawLegacyType(14);
    source->setTaxAccountID(u"T-1"_s);
    source->setEndToEndID(u"E2E-1"_s);
    source->setId(u"CLVL-1-x-1"_s);
    source->setInArchive(true);
    source->setIsActive(false);
    source->setPaymentGroup(document.context->insert<PaymentsGroup>(u"PaymentsGroup"_s));
    // Two tags are needed for the copy into another document: "Miete" already exists there, "Büro"
    // does not.
    source->addObject(u"tags"_s, tag(*document.context, u"Büro"_s));
    source->addObject(u"tags"_s, tag(*document.context, u"Miete"_s));
    return source;
}

/// A value of the attribute's type that differs from the attribute's default.
QVariant otherThanDefault(const platform::PropertyDescription &attribute)
{
    // Boolean is the one case that reads the default, because a fixed value would equal it for
    // some attributes. The other types get one fixed value each, which the caller relies on being
    // different from the default.
    switch (attribute.type) {
    case platform::AttributeType::String:
        // The attribute's name is part of the value, so a copy that mixes up two text attributes
        // fails the comparison.
        return u"v-"_s + attribute.name;
    case platform::AttributeType::Date:
    case platform::AttributeType::Day:
        return QVariant(DocumentFixture::day(2024, 11, 5));
    case platform::AttributeType::Decimal:
        return QVariant::fromValue(decimal("-0.05"));
    case platform::AttributeType::Boolean:
        return !attribute.defaultValue.toBool();
    case platform::AttributeType::Double:
        return 2.5;
    default:
        return 7;
    }
}

} // namespace

// What the copy sets anew rather than takes over; every other attribute is the original's.
TEST(PaymentOperations, ACopyHoldsEveryOtherAttributeOfItsOriginal)
{
    // Left out of the comparison below. The first four have expectations of their own further
    // down; isDone and the two search strings are not compared in this test.
    const QSet<QString> setAnew = {
        u"id"_s,     u"endToEndID"_s,   u"inArchive"_s,       u"isActive"_s,
        u"isDone"_s, u"searchString"_s, u"searchDateString"_s};
    DocumentFixture source;
    DebitAccount *account = source.account(u"Main"_s, ibanA);
    Payment *filled = sentPayment(source, account);
    // Holds nothing but its defaults, so the comparison also covers values that were never set.
    Payment *empty = Payment::insertNew(*source.context);
    // Walks the entity's own description instead of a fixed list, so an attribute added to the
    // model is covered without a change here. This overwrites what sentPayment set: the amount,
    // for one, is now -0.05 instead of 250.40.
    for (const platform::PropertyDescription *property : filled->entity().properties()) {
        if (property->isAttribute()) {
            // A refused value must stop the test, since comparing two defaults would prove nothing
            // about the copy.
            ASSERT_TRUE(filled->setValue(property->name, otherThanDefault(*property)))
                << property->name.toStdString();
        }
    }
    for (Payment *payment : {filled, empty}) {
        DocumentFixture target;
        target.account(u"Same number"_s, ibanA);
        Payment::CopyTargets run;
        // The same copy is made with and without shared copy targets, both into one target
        // context. The cast gives the braced list a single element type, which a bare nullptr
        // would not.
        for (Payment::CopyTargets *targets : {&run, static_cast<Payment::CopyTargets *>(nullptr)}) {
            Payment *copy = copyPayment(*payment, true, target.context.get(), {}, targets);
            ASSERT_TRUE(copy);
            for (const platform::PropertyDescription *property : payment->entity().properties()) {
                if (property->isAttribute() && !setAnew.contains(property->name)) {
                    EXPECT_EQ(copy->value(property->name), payment->value(property->name))
                        << property->name.toStdString();
                }
            }
            EXPECT_FALSE(copy->id().has_value());
            EXPECT_FALSE(copy->endToEndID().has_value());
            EXPECT_FALSE(copy->inArchive());
            EXPECT_TRUE(copy->isActive());
            ASSERT_TRUE(copy->info());
            // Both dates come from the pinned clock, so they show that the copy's info is new and
            // not the original's.
            EXPECT_EQ(copy->info()->creationDate(), DocumentFixture::pinnedNow());
            EXPECT_EQ(copy->info()->modificationDate(), DocumentFixture::pinnedNow());
            EXPECT_EQ(copy->info()->creationUser(), platform::Clock::loginName());
        }
        // Saved once after both passes, so the two copies must be storable side by side.
        ASSERT_TRUE(target.context->save());
    }
}

TEST(PaymentOperations, CopyInTheSameDocumentGetsAddressesOfItsOwn)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    Payment *source = sentPayment(document, account);
    int checked = 0;
    // A null context means the original's own document. The callback judges the copy once, when
    // its amount is already filled in, and its answer becomes isDone: 250.40 matches, so the copy
    // is done.
    Payment *copy = copyPayment(*source, true, nullptr, [&checked](Payment &payment) {
        ++checked;
        return payment.amount() == decimal("250.40");
    });
    ASSERT_TRUE(copy);
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(copy->isDone());
    EXPECT_EQ(copy->context(), document.context.get());
    EXPECT_EQ(copy->executionDate(), DocumentFixture::day(2025, 3, 14));
    EXPECT_EQ(copy->debitAccount(), account);
    EXPECT_TRUE(copy->isActive());
    EXPECT_FALSE(copy->inArchive());
    EXPECT_EQ(copy->paymentGroup(), nullptr);
    EXPECT_FALSE(copy->id().has_value());
    EXPECT_FALSE(copy->endToEndID().has_value());
    EXPECT_EQ(copy->formCode(), 836);
    EXPECT_EQ(copy->rawLegacyType(), 14);
    EXPECT_EQ(copy->taxAccountID(), u"T-1"_s);
    EXPECT_EQ(copy->message(), u"Rechnung 17"_s);
    EXPECT_EQ(copy->amount(), decimal("250.40"));
    EXPECT_NE(copy->info(), source->info());

    // Editing the copy's creditor leaves the sent original alone.
    ASSERT_TRUE(copy->creditorAddress());
    EXPECT_NE(copy->creditorAddress(), source->creditorAddress());
    EXPECT_EQ(copy->creditorAddress()->fullAddress(), source->creditorAddress()->fullAddress());
    EXPECT_NE(copy->ultimateDebtorAddress(), source->ultimateDebtorAddress());
    // An address the original lacks stays null; no empty one is created for it.
    EXPECT_EQ(copy->ultimateCreditorAddress(), nullptr);
    copy->creditorAddress()->setName(u"Other GmbH"_s);
    EXPECT_EQ(source->creditorAddress()->name(), u"Muster AG"_s);

    // Tags are shared: each lists both payments.
    const QList<Tag *> copyTags = copy->tags();
    const QList<Tag *> sourceTags = source->tags();
    // Compared as sets, so the order of the tags does not matter.
    EXPECT_EQ(QSet<Tag *>(copyTags.cbegin(), copyTags.cend()),
              QSet<Tag *>(sourceTags.cbegin(), sourceTags.cend()));
    for (const Tag *shared : source->tags())
        EXPECT_EQ(shared->payments().size(), 2);
}

// With false as the second argument the original's 1 June is dropped and the default date takes
// its place, 1 February 2025 by the fixture's clock.
TEST(PaymentOperations, CopyWithoutItsDateGetsTheDefaultDate)
{
    DocumentFixture document;
    Payment *source = document.payment(nullptr, "1", u"CHF"_s, DocumentFixture::day(2025, 6, 1));
    Payment *copy = copyPayment(*source, false);
    ASSERT_TRUE(copy);
    // The default is a moment of tomorrow; the payment keeps the day.
    EXPECT_EQ(copy->executionDate(), DocumentFixture::day(2025, 2, 1));
    EXPECT_FALSE(copy->isDone());
    // Asked to keep the date, the copy also keeps its absence; the default does not step in.
    Payment *undated = copyPayment(*document.payment(nullptr, "1", u"CHF"_s, std::nullopt), true);
    EXPECT_FALSE(undated->executionDate().has_value());
}

TEST(PaymentOperations, CopyIntoAnotherDocumentFindsAccountAndTagsByText)
{
    DocumentFixture source;
    DebitAccount *account = source.account(u"Main"_s, ibanA);
    Payment *payment = sentPayment(source, account);
    DocumentFixture target;
    DebitAccount *targetAccount = target.account(u"Same number"_s, ibanA);
    // Must exist before the copy is made, or the copy would have no "Miete" to find.
    Tag *existing = tag(*target.context, u"Miete"_s);

    Payment *copy = copyPayment(*payment, true, target.context.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->context(), target.context.get());
    EXPECT_EQ(copy->debitAccount(), targetAccount);
    ASSERT_TRUE(copy->creditorAddress());
    // The address has to live in the target's context, not in that of the original.
    EXPECT_EQ(copy->creditorAddress()->context(), target.context.get());
    EXPECT_EQ(copy->creditorAddress()->fullAddress(),
              u"Muster AG, Bahnhofstrasse, 1, 8001, Zürich"_s);
    EXPECT_EQ(copy->creditorAddress()->countryCode(), u"CH"_s);
    EXPECT_FALSE(copy->creditorAddress()->searchString().has_value());
    const QList<Tag *> tags = copy->tags();
    // Two entries with the existing tag among them leave exactly one other for the search below,
    // so its result can be dereferenced.
    ASSERT_EQ(tags.size(), 2);
    EXPECT_TRUE(tags.contains(existing));
    const auto created =
        std::find_if(tags.cbegin(), tags.cend(), [&](const Tag *t) { return t != existing; });
    EXPECT_EQ((*created)->stringValue(), u"Büro"_s);
    EXPECT_EQ((*created)->context(), target.context.get());

    // A document without accounts has no match for the number: the copy is still made, with a null
    // debit account, and can be saved.
    DocumentFixture empty;
    Payment *orphan = copyPayment(*payment, true, empty.context.get());
    EXPECT_EQ(orphan->debitAccount(), nullptr);
    ASSERT_TRUE(empty.context->save());
}
