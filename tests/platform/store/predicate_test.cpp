/*
 * Checks how predicates are parsed, evaluated and compared, and that a fetch selects what
 * evaluating the same predicate in memory selects. The first tests need no store: they parse a
 * format with its arguments and apply the result to plain values. The fixture then saves a small
 * graph of payments, a template, tags and addresses through one context and reads it through a
 * second, so answers come from what was saved. Its main test runs a predicate both as a fetch and
 * object by object over the whole entity, and holds both to an expected count. The remaining tests
 * cover missing list elements, unsaved changes, sorting, limits and refused keys.
 */
#include "storetestmodel.h"

#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// Reads the decimal from text, so that 0.10 never passes through a binary floating-point number.
// The result is dereferenced unchecked, so the text must be a valid decimal.
QVariant dec(const char *text)
{
    return QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(text)));
}

QDateTime at(const char *text)
{
    // The texts end in Z, which makes them UTC and keeps the cases independent of the machine's
    // time zone. Text that cannot be read gives an invalid date here, not a failure.
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Nothing is evaluated in this test, so the arguments need the right kind for their placeholder
// but no sensible value.
TEST(Predicate, ReadsTheFormatStringsTheProgramUses)
{
    const char *formats[] = {
        "%@ contains stringValue",
        "%@.tags contains SELF",
        "%K == nil OR %K == \"\"",
        "isDefault = YES",
        "paymentGroup != nil || inArchive = true",
        "isActive = true and tags contains %@",
        "payments.@count > 0",
        "SELF = %@",
        "bcNo = %d and branchID = 0",
        "rawGroup = %@ and layout != nil",
        "isDefault = false and isLastUsed = false",
        "searchString matches[c] %@ or creditorAddress.searchString matches[c] %@ or "
        "creditorAgentAddress.searchString matches[c] %@ or ultimateCreditorAddress.searchString "
        "matches[c] %@ or searchDateString contains[cd] %@",
        "%K == %@",
        "%K contains %@",
        "%K < %@ && %K > %@",
        "%K ==[cd] %@",
        "not (%K contains[cd] %@)",
        "%K beginswith[cd] %@",
        "%K endswith[cd] %@",
        "%K >= %@ && %K < %@",
        "stringValue contains[cd] %@",
        "rawType != %@ and (creditorAccountID matches[c] %@ or (rawType == %@ and "
        "creditorAgentAccountID matches[c] %@))",
        "(rawType == %@ or rawType == %@) and creditorAgentAccountID matches[c] %@",
        "rawViewType = %@ and (creditorAgentID == %@ or ocrReferenceNumber == %@)",
        "SELF matches[c] %@",
        "stringValue beginsWith[c] %@ and not (%@ contains stringValue)",
        "accountingText beginsWith[cd] %@",
        "isActive = NO",
        "name contains[c] %@ or number contains[c] %@",
        "name ==[c] %@",
        "%@ contains oldVersionData.accountID",
        "paymentInstructions contains %@",
        "isActive = true AND NOT (paymentGroup != nil || inArchive = true) AND amount > %@ AND "
        "creditorAddress.name contains[cd] %@",
    };
    for (const char *format : formats) {
        SCOPED_TRACE(format);
        const QString text = QString::fromLatin1(format);
        QVariantList arguments;
        // Makes one argument for each placeholder, in the order they stand, because parsing
        // refuses too few or too many. "%K < %@ && %K > %@" gets key.path, x, key.path, x. A
        // percent sign inside a format's quoted text would be counted too, and one at the very end
        // would read past the text.
        for (qsizetype i = text.indexOf(u'%'); i >= 0; i = text.indexOf(u'%', i + 1)) {
            const QChar kind = text.at(i + 1);
            arguments.append(kind == u'K'   ? QVariant(u"key.path"_s)
                             : kind == u'd' ? QVariant(7)
                                            : QVariant(u"x"_s));
        }
        EXPECT_TRUE(Predicate::parse(text, arguments).has_value());
    }
}

TEST(Predicate, RefusesMalformedFormats)
{
    // Each case breaks one rule: a missing operand, too few and too many arguments, an open
    // parenthesis, an unknown operator, a key path that is not text, an open quote, an unknown
    // option letter, and a text where %d wants a number.
    const struct {
        const char *format;
        QVariantList arguments;
    } cases[] = {
        {"title ==", {}},        {"title == %@", {}},   {"title == %@", {1, 2}},
        {"(title == 1", {}},     {"title ~ 1", {}},     {"%K == 1", {5}},
        {"title == \"open", {}}, {"title ==[x] 1", {}}, {"bcNo = %d", {u"12"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        auto parsed = Predicate::parse(QString::fromLatin1(c.format), c.arguments);
        // Leaves the test when a format was accepted, since the next line reads an error that
        // would not be there.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().code, StoreError::Code::InvalidPredicate);
    }
}

TEST(Predicate, ArgumentsStayValuesAndCompoundsFollowTheirRules)
{
    // A text argument is never read as format text.
    const Predicate injected = Predicate::format(u"SELF == %@"_s, u"x\" OR 1 == 1"_s);
    // The quote and the OR inside the argument are compared as characters, so only this exact text
    // is equal. Were they read as syntax, the 1 == 1 could let other texts through, which the y
    // below would show.
    EXPECT_TRUE(injected.evaluateWith(u"x\" OR 1 == 1"_s));
    EXPECT_FALSE(injected.evaluateWith(u"y"_s));
    // The empty cases follow the neutral elements: an AND of nothing holds and an OR of nothing
    // does not, even for a missing value.
    EXPECT_TRUE(Predicate::andPredicate({}).evaluateWith({}));
    EXPECT_FALSE(Predicate::orPredicate({}).evaluateWith({}));
    EXPECT_TRUE(Predicate::format(u"SELF matches[c] %@"_s, u"ab.*"_s).evaluateWith(u"ABC"_s));
    // A pattern must cover the whole text: b occurs in abc but does not match it, while ab.* above
    // reaches the end of ABC.
    EXPECT_FALSE(Predicate::format(u"SELF matches %@"_s, u"b"_s).evaluateWith(u"abc"_s));
    // An invalid pattern matches nothing, not even the text it is spelled like, and evaluating it
    // is no error.
    EXPECT_FALSE(Predicate::format(u"SELF matches %@"_s, u"(("_s).evaluateWith(u"(("_s));
    EXPECT_TRUE(Predicate::format(u"SELF contains[cd] %@"_s, u"e"_s).evaluateWith(u"ÉTÉ"_s));
    // Folding can change the length: ß becomes ss, so the six letters of Straße equal the seven of
    // STRASSE. A shortcut that compared lengths first would break this.
    EXPECT_TRUE(Predicate::format(u"SELF ==[c] %@"_s, u"STRASSE"_s).evaluateWith(u"Straße"_s));
    // Folded, the ligatures take three times their length: more than the first try leaves room
    // for.
    EXPECT_TRUE(Predicate::format(u"SELF ==[c] %@"_s, u"FFI"_s.repeated(20))
                    .evaluateWith(u"\uFB03"_s.repeated(20)));
    // Decimals compare by value, so the trailing zero of 0.10 makes no difference.
    EXPECT_TRUE(Predicate::format(u"SELF = %@"_s, dec("0.1")).evaluateWith(dec("0.10")));
    // Comparisons with a missing value give a plain yes or no, unlike SQL's NULL: it differs from
    // any text, it is not below 5, and the negation of that last answer is therefore true.
    EXPECT_TRUE(Predicate::format(u"SELF != %@"_s, u"x"_s).evaluateWith({}));
    EXPECT_FALSE(Predicate::format(u"SELF < %@"_s, 5).evaluateWith({}));
    EXPECT_TRUE(Predicate::format(u"NOT (SELF < %@)"_s, 5).evaluateWith({}));
    EXPECT_TRUE(
        Predicate::format(u"%@ contains SELF"_s, QStringList{u"a"_s, u"b"_s}).evaluateWith(u"b"_s));
}

// Runs every text against every needle under each option, with the constant once on either side. A
// difference would mean that the two ways of folding have drifted apart.
TEST(Predicate, FoldingAgreesWhicheverSideIsConstant)
{
    const QStringList texts = {u"Hans Meier"_s, u"STRASSE"_s,     u"Straße"_s, u"Élise"_s,
                               u"elise"_s,      u"\u212Aelvin"_s, u"kelvin"_s, u""_s};
    const QStringList needles = {u"ss"_s,  u"SS"_s,         u"ß"_s, u"e"_s, u"É"_s,
                                 u"kel"_s, u"hans meier"_s, u"x"_s, u""_s};
    for (const QString &options : {u""_s, u"[c]"_s, u"[d]"_s, u"[cd]"_s}) {
        for (const QString &text : texts) {
            for (const QString &needle : needles) {
                // The options become part of the format while the needle stays an argument, so the
                // trace shows which of the combinations failed.
                SCOPED_TRACE((options + u' ' + text + u' ' + needle).toStdString());
                // Constant on the right is folded once; on the left it is folded per call.
                EXPECT_EQ(Predicate::format(u"SELF contains"_s + options + u" %@"_s, needle)
                              .evaluateWith(text),
                          Predicate::format(u"%@ in"_s + options + u" SELF"_s, needle)
                              .evaluateWith(text));
                // Equality is asked the same question both ways, as a fault in folding could hide
                // behind a substring that still happens to be found.
                EXPECT_EQ(
                    Predicate::format(u"SELF =="_s + options + u" %@"_s, needle).evaluateWith(text),
                    Predicate::format(u"%@ =="_s + options + u" SELF"_s, needle)
                        .evaluateWith(text));
            }
        }
    }
    // The loop only proves that both sides agree, which they would also do if both were wrong.
    // These two pin the answer: ß is found as ss, and the Kelvin sign equals a plain k.
    EXPECT_TRUE(Predicate::format(u"SELF contains[c] %@"_s, u"ss"_s).evaluateWith(u"Straße"_s));
    EXPECT_TRUE(Predicate::format(u"SELF ==[c] %@"_s, u"kelvin"_s).evaluateWith(u"\u212Aelvin"_s));
}

TEST(Predicate, EqualityIsStructural)
{
    // Dereferences without a check, so it is meant for formats that are known to parse.
    const auto parse = [](const QString &format, const QVariantList &arguments = {}) {
        return *Predicate::parse(format, arguments);
    };
    // The spelling leaves no trace: = and ==, AND and &&, and an argument or a quoted literal give
    // equal predicates.
    EXPECT_EQ(parse(u"a = 1 AND b = %@"_s, {u"x"_s}), parse(u"a == 1 && b == \"x\""_s));
    EXPECT_EQ(parse(u"amount = %@"_s, {dec("0.10")}), parse(u"amount = %@"_s, {dec("0.1")}));
    // Structure counts, not meaning: these two select the same objects, yet the order of the
    // operands makes them unequal.
    EXPECT_NE(parse(u"a = 1 OR b = 2"_s), parse(u"b = 2 OR a = 1"_s));
    // The options belong to the comparison even where the constant is a number with nothing to
    // fold, and below, the type of a constant counts as well: 1 is not "1".
    EXPECT_NE(parse(u"a ==[c] 1"_s), parse(u"a == 1"_s));
    EXPECT_NE(parse(u"a = 1"_s), parse(u"a = \"1\""_s));
}

/// Payments, templates, tags and addresses with nils, folding and decimal cases.
class FetchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ObjectContext &c = *fixture.context;
        // Takes variants instead of strings so that a country can be missing (a3) as well as empty
        // (a2). The predicates on countryCode have to tell the two apart.
        const auto address = [&c](const QVariant &name, const QVariant &country) {
            ManagedObject *a = c.insertObject(u"Address"_s);
            a->setValue(u"name"_s, name);
            a->setValue(u"countryCode"_s, country);
            return a;
        };
        ManagedObject *a1 = address(u"Élise Müller"_s, u"CH"_s);
        ManagedObject *a2 = address(u"x' OR 1=1 --"_s, u""_s);
        ManagedObject *a3 = address(u"eve"_s, QVariant());
        rent = c.insertObject(u"Tag"_s);
        rent->setValue(u"stringValue"_s, u"rent"_s);
        // Differs from the first tag only in case, so an exact comparison with rent must not take
        // it. The third tag is never attached and gives the payment count a zero to leave out.
        ManagedObject *upper = c.insertObject(u"Tag"_s);
        upper->setValue(u"stringValue"_s, u"Rent"_s);
        c.insertObject(u"Tag"_s)->setValue(u"stringValue"_s, u"unused"_s);
        group = c.insertObject(u"Group"_s);
        group->setValue(u"name"_s, u"G"_s);

        // The rows sit on the edges the cases ask about: two titles that differ in case, one with
        // ß, one that looks like SQL, one that is missing, and dates one second after and one
        // millisecond before 10:00:00. The third row has neither title, amount, date, address nor
        // tags, so it shows how each operator treats a missing value.
        const struct {
            QVariant title, amount, date;
            bool active, archived;
            int rawType;
            QVariant bcNo;
            ManagedObject *address;
            QList<ManagedObject *> tags;
        } rows[] = {
            {u"Miete"_s,
             dec("0.10"),
             at("2024-03-31T10:00:00.000Z"),
             true,
             false,
             1,
             100,
             a1,
             {rent}},
            {u"miete"_s,
             dec("1250.5"),
             at("2024-03-31T10:00:01.000Z"),
             false,
             true,
             21,
             {},
             a2,
             {rent, upper}},
            {{}, {}, {}, true, false, 22, 7, nullptr, {}},
            {u"Straße"_s, dec("100"), at("2024-03-31T09:59:59.999Z"), true, false, 3, 100, a3, {}},
            {u"x' OR 1=1 --"_s, dec("-5"), {}, true, false, 8, 9, a2, {}},
        };
        for (const auto &row : rows) {
            ManagedObject *p = c.insertObject(u"Payment"_s);
            p->setValue(u"title"_s, row.title);
            p->setValue(u"amount"_s, row.amount);
            p->setValue(u"executionDate"_s, row.date);
            p->setValue(u"isActive"_s, row.active);
            p->setValue(u"inArchive"_s, row.archived);
            p->setValue(u"rawType"_s, row.rawType);
            p->setValue(u"bcNo"_s, row.bcNo);
            p->setObject(u"creditorAddress"_s, row.address);
            p->setObjects(u"tags"_s, row.tags);
            payments.append(p);
        }
        // Only the first payment gets a group, which leaves four for the comparisons with nil and
        // with another group.
        payments[0]->setObject(u"paymentGroup"_s, group);
        // Has the same amount as the first payment, written 0.1 instead of 0.10, so a fetch of
        // BasePayment must find both kinds by value.
        ManagedObject *templ = c.insertObject(u"Template"_s);
        templ->setValue(u"title"_s, u"Vorlage"_s);
        templ->setValue(u"amount"_s, dec("0.1"));
        templ->addObject(u"tags"_s, upper);
        // Saving has to come before the second context reads. If it fails, the assertion leaves
        // SetUp and the test body does not run, so the reader is not used while still null.
        ASSERT_TRUE(c.save());
        reader = fixture.newContext();
    }

    // Finds the reader's own object for one that was made in the fixture's context, by its object
    // id. A predicate compares objects by identity within a context, so the object from SetUp
    // would match nothing there. The result is dereferenced unchecked: the object must have been
    // saved and still exist.
    ManagedObject *mine(const ManagedObject *object) const
    {
        return *reader->existingObject(object->objectId());
    }

    // Sorts the titles so that two results can be compared whatever order they came in. A missing
    // title becomes an empty string and still counts as one entry.
    QStringList titles(const QList<ManagedObject *> &objects) const
    {
        QStringList list;
        for (ManagedObject *object : objects)
            list.append(object->value(u"title"_s).toString());
        list.sort();
        return list;
    }

    // Declared before the reader, so it is destroyed after it: the reader's context goes first,
    // while the fixture it came from still exists.
    test::StoreFixture fixture;
    std::unique_ptr<ObjectContext> reader;
    // In the order of the rows in SetUp, which the tests index into. They belong to the fixture's
    // context; use mine() to get the reader's.
    QList<ManagedObject *> payments;
    ManagedObject *rent = nullptr;
    ManagedObject *group = nullptr;
};

TEST_F(FetchFixture, SQLAndMemorySelectTheSameObjects)
{
    // Wraps the reader's object as an argument, because the fetches below run in the reader.
    const auto own = [this](ManagedObject *object) { return QVariant::fromValue(mine(object)); };
    // The counts follow from the five payments. "title < n" takes Miete, miete and Straße, as
    // capitals sort before small letters; its negation takes the other two, the missing title
    // included, where plain SQL would drop the NULL. "title != Miete" likewise gives four. The
    // empty or missing country gives four: two payments with an empty one, one with a missing one,
    // and one without any address.
    const struct {
        const char *entity;
        // With the list of miete and a missing value, "contains title" selects two payments: the
        // one titled miete and the one without a title. So a missing value in a list matches a
        // missing attribute.
        const char *format;
        QVariantList arguments;
        // Keeps the fetch and the evaluation from passing when they are wrong in the same way.
        int expected;
    } cases[] = {
        {"Payment", "title == nil", {}, 1},
        {"Payment", "title != %@", {u"Miete"_s}, 4},
        {"Payment", "title < %@", {u"n"_s}, 3},
        {"Payment", "NOT (title < %@)", {u"n"_s}, 2},
        {"Payment", "title ==[c] %@", {u"MIETE"_s}, 2},
        {"Payment", "title ==[c] %@", {u"STRASSE"_s}, 1},
        {"Payment", "title beginswith %@", {u"Mi"_s}, 1},
        {"Payment", "title endswith[c] %@", {u"ETE"_s}, 2},
        {"Payment", "creditorAddress.name contains[cd] %@", {u"e"_s}, 2},
        {"Payment", "creditorAddress.name contains[cd] %@", {u"MULLE"_s}, 1},
        {"Payment", "creditorAddress.name contains %@", {u"mulle"_s}, 0},
        {"Payment", "title matches %@", {u"[Mm]iete"_s}, 2},
        {"Payment", "title matches %@", {u"iete"_s}, 0},
        {"Payment", "title matches[c] %@", {u"("_s}, 0},
        {"Payment", "NOT (title matches %@)", {u"("_s}, 5},
        {"Payment", "amount = %@", {dec("0.1")}, 1},
        {"Payment", "amount = 100", {}, 1},
        {"Payment", "amount > %@", {dec("99.99")}, 2},
        {"Payment", "amount <= 0", {}, 1},
        {"Payment", "amount != %@", {dec("100")}, 4},
        {"Payment", "executionDate > %@", {at("2024-03-31T10:00:00.000Z")}, 1},
        {"Payment", "executionDate >= %@", {at("2024-03-31T10:00:00.000Z")}, 2},
        {"Payment", "executionDate < %@", {at("2024-03-31T10:00:00.000Z")}, 1},
        {"Payment", "isActive = YES", {}, 4},
        {"Payment", "paymentGroup != nil || inArchive = true", {}, 2},
        {"Payment", "isActive = true AND NOT (paymentGroup != nil || inArchive = true)", {}, 3},
        {"Payment", "bcNo = %d and branchID = 0", {100}, 2},
        {"Payment", "bcNo == nil", {}, 1},
        {"Payment", "rawType IN %@", {QVariant(QVariantList{21, 22})}, 2},
        {"Payment", "%@ contains rawType", {QVariant(QVariantList{21, 22})}, 2},
        {"Payment", "title IN %@", {QVariant(QVariantList{u"Miete"_s, u"Straße"_s})}, 2},
        {"Payment", "title IN[c] %@", {QVariant(QVariantList{u"MIETE"_s})}, 2},
        {"Payment", "%@ contains title", {QVariant(QVariantList{u"miete"_s, QVariant()})}, 2},
        {"Payment", "title == %@", {u"x' OR 1=1 --"_s}, 1},
        {"Payment",
         "creditorAddress.countryCode == nil OR creditorAddress.countryCode == \"\"",
         {},
         4},
        {"Payment", "tags.@count > 1", {}, 1},
        {"Payment", "tags.@count == 0", {}, 3},
        {"Payment", "ANY tags.stringValue == %@", {u"rent"_s}, 2},
        {"Payment", "displayTitle == %@", {u"<Miete>"_s}, 1},
        {"Tag", "payments.@count > 0", {}, 2},
        {"BasePayment", "amount = %@", {dec("0.10")}, 2},
        {"BasePayment", "title ==[cd] %@", {u"vorlage"_s}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const QString entity = QString::fromLatin1(c.entity);
        const Predicate predicate = *Predicate::parse(QString::fromLatin1(c.format), c.arguments);
        // The fourth field is the limit, and 0 sets none.
        auto fetched = reader->fetch({entity, predicate, {}, 0, true});
        ASSERT_TRUE(fetched.has_value());
        // Fetched without a predicate, so that evaluation sees all objects of the entity, also
        // those the first fetch may have wrongly left out.
        auto everything = reader->fetch({entity, {}, {}, 0, true});
        ASSERT_TRUE(everything.has_value());
        QList<ManagedObject *> inMemory;
        for (ManagedObject *object : *everything) {
            if (predicate.evaluate(object))
                inMemory.append(object);
        }
        EXPECT_EQ(titles(*fetched), titles(inMemory));
        EXPECT_EQ(fetched->size(), c.expected);
        // Counting must agree with the fetch for the same request, without relying on its list.
        auto counted = reader->count({entity, predicate, {}, 0, true});
        ASSERT_TRUE(counted.has_value());
        EXPECT_EQ(*counted, c.expected);
    }

    // Objects by identity, through key paths and to-manys.
    const struct {
        const char *format;
        QVariant argument;
        int expected;
    } objectCases[] = {
        {"tags contains %@", own(rent), 2},
        {"%@.payments contains SELF", own(rent), 2},
        {"SELF = %@", own(payments[2]), 1},
        {"SELF IN %@", QVariantList{own(payments[0]), own(payments[3])}, 2},
        {"paymentGroup == %@", own(group), 1},
        {"paymentGroup != %@", own(group), 4},
        // An object of another context is another object.
        {"paymentGroup == %@", QVariant::fromValue(group), 0},
    };
    // The argument goes into a list of one, so that SELF IN receives its whole list through a
    // single placeholder.
    for (const auto &c : objectCases) {
        SCOPED_TRACE(c.format);
        const Predicate predicate = *Predicate::parse(QString::fromLatin1(c.format), {c.argument});
        auto fetched = reader->fetch({u"Payment"_s, predicate, {}, 0, true});
        ASSERT_TRUE(fetched.has_value());
        EXPECT_EQ(fetched->size(), c.expected);
        qsizetype inMemory = 0;
        const auto everything = reader->fetch({u"Payment"_s, {}, {}, 0, true});
        for (ManagedObject *object : *everything)
            inMemory += predicate.evaluate(object) ? 1 : 0;
        EXPECT_EQ(inMemory, c.expected);
    }
}

// A list keeps the missing values of its elements for a predicate, which then selects what its
// SQL selects, and leaves them out of an object's value.
TEST(KeyPath, ListsKeepMissingValuesForPredicatesOnly)
{
    test::StoreFixture fixture;
    ObjectContext &c = *fixture.context;
    ManagedObject *group = c.insertObject(u"Group"_s);
    for (const QVariant &title : {QVariant(u"a"_s), QVariant(), QVariant(u"b"_s)}) {
        ManagedObject *payment = c.insertObject(u"Payment"_s);
        payment->setValue(u"title"_s, title);
        group->addObject(u"payments"_s, payment);
    }
    // The payment without a title is left out of the value, and the count taken through the same
    // path is 2 for three payments.
    EXPECT_EQ(group->value(u"payments.title"_s).toList(), (QVariantList{u"a"_s, u"b"_s}));
    EXPECT_EQ(group->value(u"payments.title.@count"_s).toLongLong(), 2);

    // This can only hold if the predicate still sees the missing title that the value above leaves
    // out.
    const Predicate missing = *Predicate::parse(u"ANY payments.title == nil"_s, {});
    EXPECT_TRUE(missing.evaluate(group));
    ASSERT_TRUE(c.save());
    // The new context lasts only for this statement, so nothing but the number of results is
    // looked at afterwards.
    const auto fetched = fixture.newContext()->fetch({u"Group"_s, missing, {}, 0, true});
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(fetched->size(), 1);
}

TEST_F(FetchFixture, MergesUnsavedChangesIntoFetches)
{
    ObjectContext &c = *reader;
    const Predicate active = Predicate::format(u"isActive = true"_s);
    // Sets no isActive, yet is expected among the active ones: the value it starts with has to
    // take part in the match.
    ManagedObject *fresh = c.insertObject(u"Payment"_s);
    fresh->setValue(u"title"_s, u"fresh"_s);
    ManagedObject *first = mine(payments[0]);
    ManagedObject *second = mine(payments[1]);
    c.deleteObject(first);
    second->setValue(u"isActive"_s, true);
    const auto fetched = c.fetch({u"Payment"_s, active, {}, 0, true});
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(fetched->contains(fresh));
    EXPECT_FALSE(fetched->contains(first));
    EXPECT_TRUE(fetched->contains(second));
    // Four of the saved payments are active. The deleted one goes, the second becomes active and
    // the new one joins: 4 - 1 + 1 + 1 = 5. None of this is saved, so the store alone would still
    // answer four.
    EXPECT_EQ(fetched->size(), 5);
    EXPECT_EQ(*c.count({u"Payment"_s, active, {}, 0, true}), 5);
    // The limit applies after the merge and caps the count as well: two of the five.
    EXPECT_EQ(*c.count({u"Payment"_s, active, {}, 2, true}), 2);
}

TEST_F(FetchFixture, SortsLimitsAndRefusesUnknownKeys)
{
    ObjectContext &c = *reader;
    auto byAmount = c.fetch({u"Payment"_s, {}, {{u"amount"_s, true, {}}}, 0, true});
    ASSERT_TRUE(byAmount);
    QStringList amounts;
    // Asks whether the amount is set, as a missing one would otherwise read as a default decimal
    // and hide where it was sorted.
    for (ManagedObject *p : *byAmount)
        amounts.append(p->isSet(u"amount"_s) ? p->value(u"amount"_s).value<Decimal>().toString()
                                             : u"nil"_s);
    // Missing amounts come first in ascending order, and the others go by number: as text, 1250.5
    // would come before 100's next neighbours and not last by value.
    EXPECT_EQ(amounts, (QStringList{u"nil"_s, u"-5"_s, u"0.1"_s, u"100"_s, u"1250.5"_s}));

    auto byName = c.fetch({u"Payment"_s,
                           {},
                           {{u"creditorAddress.name"_s, false, {}}, {u"title"_s, true, {}}},
                           2,
                           true});
    ASSERT_TRUE(byName);
    // Descending by address name puts Élise Müller first, then the two payments that share the
    // address starting with x. The ascending title decides between those, miete before x, and the
    // limit of two cuts off the other.
    ASSERT_EQ(byName->size(), 2);
    // "É" sorts after "x" by code point.
    EXPECT_EQ(byName->at(0)->value(u"title"_s).toString(), u"Miete"_s);
    EXPECT_EQ(byName->at(1)->value(u"title"_s).toString(), u"miete"_s);

    auto localized = c.fetch({u"Payment"_s,
                              Predicate::format(u"title != nil"_s),
                              {{u"title"_s, true, SortDescriptor::Comparison::CodePoint}},
                              0,
                              true});
    // By code point the capital M comes before S, m and x, so Miete is first.
    EXPECT_EQ(localized->first()->value(u"title"_s).toString(), u"Miete"_s);

    auto unknown = c.fetch({u"Payment"_s, Predicate::format(u"nothing = 1"_s), {}, 0, true});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().code, StoreError::Code::UnknownKey);
    // The unknown key sits at the end of a path whose first step exists, so each step of a sort
    // key has to be checked.
    auto unknownSort = c.fetch({u"Payment"_s, {}, {{u"creditorAddress.zip"_s, true, {}}}, 0, true});
    ASSERT_FALSE(unknownSort);
    EXPECT_EQ(unknownSort.error().code, StoreError::Code::UnknownKey);
    auto noEntity = c.fetch({u"Nothing"_s, {}, {}, 0, true});
    ASSERT_FALSE(noEntity);
    EXPECT_EQ(noEntity.error().code, StoreError::Code::UnknownEntity);

    auto titlesOnly = c.fetchValues(
        {u"BasePayment"_s, Predicate::format(u"amount < 1"_s), {{u"amount"_s, true, {}}}, 0, true},
        u"title"_s);
    ASSERT_TRUE(titlesOnly);
    // The amounts below 1 are -5 and the two of 0.1, one of them the template's; the missing
    // amount is not below anything. Ascending order puts the title of the -5 payment first.
    EXPECT_EQ(titlesOnly->size(), 3);
    EXPECT_EQ(titlesOnly->first().toString(), u"x' OR 1=1 --"_s);
}

} // namespace
} // namespace tarnwick::platform
