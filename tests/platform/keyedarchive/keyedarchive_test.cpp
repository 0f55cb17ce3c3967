/*
 * Checks that keyed archives, which are binary property lists, are read, refused and written as
 * expected. Data from a fixture file or a fresh encode goes to KeyedArchive::decode along with a
 * table of the classes allowed and a callback that asks for top-level keys. Expectations on values
 * run inside that callback, and the returned result then tells whether the decode as a whole
 * succeeded. A failed ASSERT in a callback leaves just the callback, so the check of the result
 * after it still runs.
 */
#include <platform/decimal.h>
#include <platform/keyedarchive/keyedarchive.h>
#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

#include <QDateTime>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick::platform;
using namespace Qt::StringLiterals;

namespace {

/// Stands for any class a caller allows: a name, a count and an optional child.
struct TestObject {
    QString name;
    std::int64_t count = 0;
    // Shared, so that two references in an archive can lead to one object; null when there is no
    // child.
    std::shared_ptr<TestObject> child;
};
using TestObjectPointer = std::shared_ptr<TestObject>;

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(KEYED_ARCHIVE_FIXTURES "/archives/") + name);
    // Recorded as a failure because the empty data returned next would also give a decode error,
    // which a test that expects damage could take for the right one. ASSERT cannot be used in a
    // function that returns a value.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return file.readAll();
}

KeyedClassTable testClasses()
{
    KeyedClassTable classes;
    classes.addFoundationValues();
    // The reader and the writer below must agree on the class name and the three keys. A missing
    // name or child becomes an empty string or null, so a partly filled object is still made.
    classes.add(u"TestObject"_s, [](KeyedDecoder &decoder) -> std::any {
        auto object = std::make_shared<TestObject>();
        object->name = decoder.decodeString(u"Name").value_or(QString());
        object->count = decoder.decodeInteger(u"Count");
        object->child = decoder.decodeObjectOf<TestObjectPointer>(u"Child").value_or(nullptr);
        // The std::any holds exactly a TestObjectPointer, the type that callers ask for.
        return object;
    });
    // Chosen by the C++ type of the value, while reading goes by the class name in the archive;
    // setClassName joins the two.
    classes.addWriter<TestObjectPointer>(
        [](const TestObjectPointer &object, KeyedEncoder &encoder) {
            encoder.setClassName(u"TestObject"_s);
            encoder.encodeObject(u"Name", object->name);
            encoder.encodeInteger(u"Count", object->count);
            // A null child writes no key at all, which the reader turns back into null.
            if (object->child)
                encoder.encodeObject(u"Child", object->child);
        });
    return classes;
}

/// Decodes every top-level key that `read` asks for; the error, if any.
std::optional<KeyedArchive::Error> decodeAll(const QByteArray &data)
{
    // The fixtures differ in the keys they hold. Asking for an absent key is no error, so one list
    // serves them all, and the values are dropped because just the error matters here.
    const auto result = KeyedArchive::decode(data, testClasses(), [](KeyedDecoder &top) {
        for (const auto key : {u"object", u"decimal", u"string", u"array", u"dictionary"})
            top.decodeObject(key);
    });
    if (result)
        return std::nullopt;
    return result.error();
}

template<typename T>
T objectOf(KeyedDecoder &decoder, QStringView key)
{
    // On a missing key or another type this records a failure and hands back T(), so the callback
    // can go on to its other checks. For a pointer type that is null, so callers check before they
    // dereference.
    const std::optional<T> value = decoder.decodeObjectOf<T>(key);
    EXPECT_TRUE(value.has_value()) << key.toString().toStdString();
    return value.value_or(T());
}

} // namespace

TEST(KeyedArchive, ReadsTheValueClassesWrittenByAnotherWriter)
{
    const auto result =
        KeyedArchive::decode(fixture(u"values.archive"_s), testClasses(), [](KeyedDecoder &top) {
            EXPECT_EQ(objectOf<QString>(top, u"string"), u"Grüezi"_s);
            EXPECT_EQ(top.decodeString(u"mutableString"), u"abc"_s);
            EXPECT_EQ(objectOf<std::int64_t>(top, u"integer"), -5);
            // 4611686018427387904, far beyond 32 bits, so a narrowing on the way would show.
            EXPECT_EQ(objectOf<std::int64_t>(top, u"big"), std::int64_t(1) << 62);
            EXPECT_EQ(objectOf<double>(top, u"real"), 2.5);
            EXPECT_TRUE(objectOf<bool>(top, u"flag"));
            EXPECT_TRUE(top.decodeBool(u"inlineBool"));
            EXPECT_EQ(top.decodeInteger(u"inlineInteger"), 42);
            EXPECT_EQ(top.decodeInt64(u"inlineInt64"), std::numeric_limits<std::int64_t>::min());
            EXPECT_EQ(top.decodeInt32(u"inlineInt32"), std::numeric_limits<std::int32_t>::max());

            const auto array = objectOf<ArchivedArray>(top, u"array");
            // ASSERT, since indexing a shorter list would be out of bounds.
            ASSERT_EQ(array.size(), 2);
            EXPECT_EQ(std::any_cast<QString>(array[0]), u"a"_s);
            EXPECT_EQ(std::any_cast<std::int64_t>(array[1]), 1);

            const auto dictionary = objectOf<ArchivedDictionary>(top, u"dictionary");
            ASSERT_EQ(dictionary.size(), 2);
            // A dictionary is a list of pairs, which keeps the order of entries and allows keys
            // that are not strings, such as the integer 2 here.
            EXPECT_EQ(std::any_cast<std::int64_t>(dictionary[1].first), 2);
            EXPECT_EQ(std::any_cast<QString>(dictionary[1].second), u"two"_s);

            EXPECT_EQ(objectOf<QDateTime>(top, u"epoch"),
                      QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
            // Archived dates count seconds from the start of 2001 in UTC, which is 978307200 in
            // Unix time. With 123456789.5 seconds added that gives 1101763989500 milliseconds, so
            // the half second must survive.
            EXPECT_EQ(objectOf<QDateTime>(top, u"date").toMSecsSinceEpoch(),
                      (978307200LL + 123456789LL) * 1000 + 500);
            EXPECT_EQ(objectOf<QUrl>(top, u"url"), QUrl(u"https://example.org/a?b=c"_s));
            // The length is given because the data starts with a zero byte, at which a plain C
            // string would end.
            EXPECT_EQ(objectOf<QByteArray>(top, u"data"), QByteArray("\x00\x01", 2));
            EXPECT_EQ(objectOf<QByteArray>(top, u"mutableData"), QByteArray("xyz"));
            EXPECT_TRUE(top.decodeObjectOf<ArchivedImage>(u"image").has_value());
            // An archived null reads as no value, and the decode still succeeds.
            EXPECT_FALSE(top.decodeObject(u"null").has_value());
        });
    EXPECT_TRUE(result.has_value());
}

TEST(KeyedArchive, ReadsDecimalNumbersExactly)
{
    const auto result =
        KeyedArchive::decode(fixture(u"values.archive"_s), testClasses(), [](KeyedDecoder &top) {
            // Compared as text, so each digit counts: -0.005 has no exact binary form, and the
            // large value has more digits than a double can hold.
            const struct {
                const char16_t *key;
                const char16_t *value;
            } cases[] = {
                {u"decimal", u"1234.5"},
                {u"decimalBigEndian", u"1234.5"},
                {u"decimalNegative", u"-0.005"},
                {u"decimalPlaceholder", u"7"},
                {u"decimalLarge", u"9999999999999999999999999999999999999900"},
            };
            for (const auto &c : cases) {
                SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
                EXPECT_EQ(objectOf<Decimal>(top, c.key).toString(), QString::fromUtf16(c.value));
            }
            // Not-a-number is no value at all.
            EXPECT_FALSE(top.decodeObject(u"decimalNaN").has_value());
        });
    EXPECT_TRUE(result.has_value());
}

TEST(KeyedArchive, DecodesEachObjectOnceAndSharesIt)
{
    const auto result =
        KeyedArchive::decode(fixture(u"values.archive"_s), testClasses(), [](KeyedDecoder &top) {
            const auto first = objectOf<TestObjectPointer>(top, u"shared1");
            const auto second = objectOf<TestObjectPointer>(top, u"shared2");
            // Two null pointers would be equal as well, and the comparison below would then prove
            // nothing.
            ASSERT_TRUE(first);
            EXPECT_EQ(first.get(), second.get());
            const auto parent = objectOf<TestObjectPointer>(top, u"object");
            ASSERT_TRUE(parent && parent->child);
            EXPECT_EQ(parent->child->name, u"child"_s);
            EXPECT_EQ(parent->count, 3);
        });
    EXPECT_TRUE(result.has_value());
}

TEST(KeyedArchive, AListReferredToManyTimesIsHeldOnce)
{
    const auto result = KeyedArchive::decode(
        fixture(u"sharedlist.archive"_s), testClasses(), [](KeyedDecoder &top) {
            const auto outer = objectOf<ArchivedArray>(top, u"object");
            ASSERT_EQ(outer.size(), 4);
            const auto first = std::any_cast<ArchivedArray>(outer[0]);
            ASSERT_EQ(first.size(), 3);
            // Copies of a QList share one buffer until one is changed, so equal addresses mean
            // that the inner list was decoded once. constData() matters, as data() could detach a
            // copy, and so does the size checked above, because empty lists may have no buffer to
            // compare.
            for (const std::any &other : outer)
                EXPECT_EQ(std::any_cast<ArchivedArray>(other).constData(), first.constData());
        });
    EXPECT_TRUE(result.has_value());
}

TEST(KeyedArchive, MissingKeysGiveNothingZeroOrNo)
{
    const auto result =
        KeyedArchive::decode(fixture(u"values.archive"_s), testClasses(), [](KeyedDecoder &top) {
            EXPECT_FALSE(top.containsValue(u"absent"));
            EXPECT_FALSE(top.decodeObject(u"absent").has_value());
            EXPECT_FALSE(top.decodeString(u"absent").has_value());
            EXPECT_FALSE(top.decodeBool(u"absent"));
            EXPECT_EQ(top.decodeInteger(u"absent"), 0);
            EXPECT_EQ(top.decodeInt64(u"absent"), 0);
            EXPECT_EQ(top.decodeInt32(u"absent"), 0);
            // An absent key is not an error. A 0 or false alone does not tell why it was returned:
            // decodeInt32 also gives 0 for a value it refuses, but there the decode ends in an
            // error.
            EXPECT_FALSE(top.failed());
        });
    EXPECT_TRUE(result.has_value());
}

TEST(KeyedArchive, ReportsEachKindOfDamage)
{
    using Code = KeyedArchive::Code;
    // The class name is filled in for unknownClass alone and stays empty for other kinds of
    // damage. An XML property list is refused just like data that is no property list, as only the
    // binary form is read.
    const struct {
        const char16_t *file;
        Code code;
        const char16_t *className;
    } cases[] = {
        {u"notaplist.archive", Code::notAPropertyList, u""},
        {u"xmlplist.archive", Code::notAPropertyList, u""},
        {u"containercycle.archive", Code::cycle, u""},
        {u"notkeyed.archive", Code::notAKeyedArchive, u""},
        {u"unknownclass.archive", Code::unknownClass, u"Evil"},
        {u"unknownnested.archive", Code::unknownClass, u"NSTask"},
        {u"badreference.archive", Code::badReference, u""},
        {u"badclass.archive", Code::badReference, u""},
        {u"cycle.archive", Code::cycle, u""},
        {u"toodeep.archive", Code::tooDeep, u""},
        {u"toolarge.archive", Code::tooLarge, u""},
        {u"decimaltoolong.archive", Code::badValue, u""},
        {u"wrongkind.archive", Code::badValue, u""},
    };
    for (const auto &c : cases) {
        const QString file = QString::fromUtf16(c.file);
        SCOPED_TRACE(file.toStdString());
        const auto error = decodeAll(fixture(file));
        // The error is dereferenced below, so an archive that decodes without one ends the test
        // here, and the trace names the file.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, c.code) << describe(error->code).toStdString();
        EXPECT_EQ(error->className, QString::fromUtf16(c.className));
    }
}

TEST(KeyedArchive, RefusesAValueOutOfRangeForItsKind)
{
    const auto result =
        KeyedArchive::decode(fixture(u"values.archive"_s), testClasses(), [](KeyedDecoder &top) {
            // The call itself returns a plain 0. The refusal shows in the result once the callback
            // is done, so a caller has to check that before using what it read.
            EXPECT_EQ(top.decodeInt32(u"tooBigInt32"), 0);
        });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, KeyedArchive::Code::badValue);
}

TEST(KeyedArchive, MakesOnlyTheClassesItWasGiven)
{
    // The other tests read this same archive with TestObject allowed; here the table lacks it, so
    // the table alone decides. The error names the refused class.
    KeyedClassTable valuesOnly;
    valuesOnly.addFoundationValues();
    const auto result =
        KeyedArchive::decode(fixture(u"values.archive"_s), valuesOnly,
                             [](KeyedDecoder &top) { top.decodeObject(u"object"); });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(),
              (KeyedArchive::Error{KeyedArchive::Code::unknownClass, u"TestObject"_s}));
}

TEST(KeyedArchive, RefusesAFileOverTheSizeCap)
{
    // One byte over the cap. The eight header bytes replace eight zeros, so the size stays the
    // same and the data cannot be refused for lacking the header instead.
    QByteArray data(KeyedArchive::maxBytes + 1, '\0');
    data.replace(0, 8, "bplist00");
    const auto error = decodeAll(data);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, KeyedArchive::Code::tooLarge);
}

TEST(KeyedArchive, EveryTruncationGivesAnError)
{
    const QByteArray data = fixture(u"values.archive"_s);
    // The whole archive must decode first, or the errors below could come from something other
    // than the cut.
    ASSERT_FALSE(decodeAll(data).has_value());
    // From no bytes at all up to one byte short. A binary property list keeps its trailer at the
    // very end, so even the smallest cut moves what is read as the trailer.
    for (qsizetype size = 0; size < data.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(decodeAll(data.first(size)).has_value());
    }
}

TEST(KeyedArchive, SurvivesEveryFlippedBit)
{
    // Nothing is expected of the outcome, since some flipped bits leave a readable archive with
    // another value. The test fails if a decode crashes or does not return.
    const QByteArray data = fixture(u"values.archive"_s);
    for (qsizetype index = 0; index < data.size(); ++index) {
        for (int bit = 0; bit < 8; ++bit) {
            // A fresh copy each time, so just one bit differs from the fixture: for a byte 0x62,
            // bit 0 gives 0x63 and bit 7 gives 0xE2.
            QByteArray damaged = data;
            damaged[index] = static_cast<char>(damaged[index] ^ (1 << bit));
            (void)decodeAll(damaged);
        }
    }
}

TEST(KeyedArchive, ReadsBackWhatItWrote)
{
    auto child = std::make_shared<TestObject>(TestObject{u"child"_s, -7, nullptr});
    auto parent = std::make_shared<TestObject>(TestObject{u"parent"_s, 1, child});
    // A leap day with a quarter of a second, so that both the calendar and the fraction are put to
    // the test.
    const QDateTime moment(QDate(2024, 2, 29), QTime(13, 14, 15, 250), Qt::UTC);
    // Covers a trailing zero, a negative fraction, zero, a long run of digits, and exponents far
    // above and below zero. Each text must parse, because the optional is dereferenced unchecked.
    const QList<Decimal> decimals = {
        *Decimal::fromString(u"1234.50"),
        *Decimal::fromString(u"-0.001"),
        Decimal(0),
        *Decimal::fromString(u"99999999999999999999999999999999999999"),
        *Decimal::fromString(u"1e100"),
        *Decimal::fromString(u"1e-120")};
    const QByteArray data = KeyedArchive::encode(testClasses(), [&](KeyedEncoder &top) {
        top.encodeObject(u"object", parent);
        top.encodeObject(u"text", u"Zürich ✓"_s);
        top.encodeObject(u"date", moment);
        top.encodeObject(u"url", QUrl(u"file:///tmp/a%20b"_s));
        // The elements are held as std::any, which keeps the exact type. A plain -1 would be
        // stored as int, not as the std::int64_t that is asked for when reading back.
        top.encodeObject(u"array", ArchivedArray{u"a"_s, std::int64_t(-1), true});
        top.encodeObject(u"dictionary", ArchivedDictionary{{std::int64_t(9), u"nine"_s}});
        // Written as a list under its key, and read back below with the matching decodeObjectList.
        top.encodeObjectList(u"decimals", ArchivedArray(decimals.begin(), decimals.end()));
        top.encodeInt64(u"min", std::numeric_limits<std::int64_t>::min());
        top.encodeBool(u"flag", true);
    });
    const auto result = KeyedArchive::decode(data, testClasses(), [&](KeyedDecoder &top) {
        const auto object = objectOf<TestObjectPointer>(top, u"object");
        ASSERT_TRUE(object && object->child);
        EXPECT_EQ(object->name, u"parent"_s);
        EXPECT_EQ(object->child->count, -7);
        EXPECT_EQ(top.decodeString(u"text"), u"Zürich ✓"_s);
        // QDateTime compares moments in time, so this does not check which time zone the decoded
        // value carries.
        EXPECT_EQ(objectOf<QDateTime>(top, u"date"), moment);
        EXPECT_EQ(objectOf<QUrl>(top, u"url"), QUrl(u"file:///tmp/a%20b"_s));
        const auto array = objectOf<ArchivedArray>(top, u"array");
        ASSERT_EQ(array.size(), 3);
        EXPECT_EQ(std::any_cast<std::int64_t>(array[1]), -1);
        // any_cast throws on another type, so this also shows that a bool comes back as a bool and
        // not as the integer 1.
        EXPECT_TRUE(std::any_cast<bool>(array[2]));
        const auto dictionary = objectOf<ArchivedDictionary>(top, u"dictionary");
        ASSERT_EQ(dictionary.size(), 1);
        EXPECT_EQ(std::any_cast<std::int64_t>(dictionary[0].first), 9);
        const ArchivedArray decoded = top.decodeObjectList(u"decimals");
        // Guards the loop below, which indexes the decoded list by the size of the original.
        ASSERT_EQ(decoded.size(), decimals.size());
        for (qsizetype i = 0; i < decimals.size(); ++i)
            EXPECT_EQ(std::any_cast<Decimal>(decoded[i]), decimals[i]) << i;
        EXPECT_EQ(top.decodeInt64(u"min"), std::numeric_limits<std::int64_t>::min());
        EXPECT_TRUE(top.decodeBool(u"flag"));
    });
    EXPECT_TRUE(result.has_value());
}
