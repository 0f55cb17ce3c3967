/*
 * Builds the object list of a keyed archive from C++ values. A KeyedEncoder fills one dictionary;
 * for a key that holds an object it has the shared Archiver append the object and stores the index
 * it gets back as a reference. For objects with keys the Archiver makes a further encoder, so the
 * two call each other down through nested values. Class descriptions are written once and shared,
 * while an object is written anew each time it is passed.
 */
#include "keyedencoder.h"

#include "foundationvalues.h"
#include "keyedarchivestate.h"

#include <QDateTime>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace detail {

Archiver::Archiver(const KeyedClassTable &classTable)
    : objects(plist_new_array())
    , classes(classTable)
{
    // Must be the first entry: `add` answers 0 for an empty value, and that index has to name
    // "$null".
    plist_array_append_item(objects.get(), plist_new_string("$null"));
}

// The size before appending is the index of the new node. The array owns the node from then on.
static std::uint64_t append(plist_t objects, plist_t node)
{
    const std::uint64_t index = plist_array_get_size(objects);
    plist_array_append_item(objects, node);
    return index;
}

static plist_t newString(const QString &text)
{
    return plist_new_string(text.toUtf8().constData());
}

// Finds a description by its whole chain, so the same class name with other superclasses gets an
// entry of its own. The chain must not be empty, as its first name becomes "$classname".
std::uint64_t Archiver::addClass(const QStringList &chain)
{
    if (const auto found = classReferences.find(chain); found != classReferences.end())
        return found->second;
    const plist_t description = plist_new_dict();
    plist_dict_set_item(description, "$classname", newString(chain.first()));
    const plist_t names = plist_new_array();
    for (const QString &name : chain)
        plist_array_append_item(names, newString(name));
    plist_dict_set_item(description, "$classes", names);
    const std::uint64_t index = append(objects.get(), description);
    classReferences.emplace(chain, index);
    return index;
}

// `std::any_cast` converts nothing, so the exact type held decides: `int` and `std::int64_t` each
// need a test, and an `unsigned` would go on to the writers.
std::uint64_t Archiver::add(const std::any &object)
{
    if (!object.has_value())
        return 0;
    plist_t list = objects.get();
    if (const auto *text = std::any_cast<QString>(&object))
        return append(list, newString(*text));
    // A negative number is stored as its 64-bit two's complement: -1 becomes 18446744073709551615,
    // and the decoder casts it back.
    if (const auto *number = std::any_cast<std::int64_t>(&object))
        return append(list, plist_new_uint(static_cast<std::uint64_t>(*number)));
    if (const auto *number = std::any_cast<int>(&object))
        return append(list, plist_new_uint(static_cast<std::uint64_t>(std::int64_t(*number))));
    if (const auto *number = std::any_cast<double>(&object))
        return append(list, plist_new_real(*number));
    if (const auto *flag = std::any_cast<bool>(&object))
        return append(list, plist_new_bool(*flag ? 1 : 0));
    if (const auto *bytes = std::any_cast<QByteArray>(&object))
        return append(list, plist_new_data(bytes->constData(), std::uint64_t(bytes->size())));

    const plist_t dictionary = plist_new_dict();
    // Appended while still empty, so that its index is fixed before anything it holds is added. In
    // a new archive, an array of one string takes index 1, its class description 2 and the string
    // 3.
    const std::uint64_t index = append(list, dictionary);
    KeyedEncoder encoder(*this, dictionary);
    // The types named here are tested before the table is asked, so a writer added for one of them
    // is not called.
    if (const auto *date = std::any_cast<QDateTime>(&object)) {
        encoder.setClassName(u"NSDate"_s);
        encoder.encodeDouble(u"NS.time", referenceSecondsFromDate(*date));
    } else if (const auto *url = std::any_cast<QUrl>(&object)) {
        encoder.setClassName(u"NSURL"_s);
        // The empty value makes this a reference to "$null"; the whole URL goes into
        // "NS.relative".
        encoder.encodeObject(u"NS.base", {});
        encoder.encodeObject(u"NS.relative", url->toString());
    } else if (const auto *decimal = std::any_cast<Decimal>(&object)) {
        const DecimalParts parts = partsFromDecimal(*decimal);
        encoder.setClassName(u"NSDecimalNumber"_s, {u"NSNumber"_s, u"NSValue"_s});
        encoder.encodeInt32(u"NS.exponent", parts.exponent);
        encoder.encodeInt32(u"NS.length", parts.length);
        encoder.encodeBool(u"NS.negative", parts.negative);
        encoder.encodeBool(u"NS.compact", true);
        encoder.encodeInt32(u"NS.mantissa.bo", 1);
        encoder.encodeBytes(u"NS.mantissa", parts.mantissa);
    } else if (const auto *array = std::any_cast<ArchivedArray>(&object)) {
        encoder.setClassName(u"NSArray"_s);
        encoder.encodeObjectList(u"NS.objects", *array);
    } else if (const auto *entries = std::any_cast<ArchivedDictionary>(&object)) {
        // Two lists in step: the key at position i belongs to the value at position i, so both
        // must be filled in the same pass.
        ArchivedArray keys;
        ArchivedArray values;
        for (const auto &[key, value] : *entries) {
            keys.push_back(key);
            values.push_back(value);
        }
        encoder.setClassName(u"NSDictionary"_s);
        encoder.encodeObjectList(u"NS.keys", keys);
        encoder.encodeObjectList(u"NS.objects", values);
    } else if (std::any_cast<ArchivedImage>(&object)) {
        // Only the class is written; the entry carries nothing of the picture.
        encoder.setClassName(u"NSImage"_s);
    } else if (const KeyedClassTable::Writer *writer = classes.writer(object.type())) {
        (*writer)(object, encoder);
    } else {
        // A type of our own needs an `addWriter` call before it is encoded; debug builds stop here
        // when it is absent.
        Q_ASSERT_X(false, "KeyedEncoder", "no writer for this type");
    }
    return index;
}

} // namespace detail

// Borrows both. `Archiver::add` passes a dictionary that the object list already owns, so the
// encoder frees nothing.
KeyedEncoder::KeyedEncoder(detail::Archiver &archiver, void *dictionary)
    : m_archiver(archiver)
    , m_dictionary(dictionary)
{}

static void setItem(void *dictionary, QStringView key, plist_t item)
{
    plist_dict_set_item(static_cast<plist_t>(dictionary), key.toUtf8().constData(), item);
}

void KeyedEncoder::setClassName(const QString &className, const QStringList &superclasses)
{
    // `addClass` expects the class itself first and the root last: NSDecimalNumber, NSNumber,
    // NSValue, NSObject.
    const QStringList chain = QStringList{className} + superclasses + QStringList{u"NSObject"_s};
    setItem(m_dictionary, u"$class", plist_new_uid(m_archiver.addClass(chain)));
}

void KeyedEncoder::encodeObject(QStringView key, const std::any &object)
{
    // `add` appends the object and all it holds before the key is set. One value under two keys
    // becomes two entries.
    setItem(m_dictionary, key, plist_new_uid(m_archiver.add(object)));
}

void KeyedEncoder::encodeBool(QStringView key, bool value)
{
    setItem(m_dictionary, key, plist_new_bool(value ? 1 : 0));
}

void KeyedEncoder::encodeInteger(QStringView key, std::int64_t value)
{
    setItem(m_dictionary, key, plist_new_uint(static_cast<std::uint64_t>(value)));
}

void KeyedEncoder::encodeInt64(QStringView key, std::int64_t value)
{
    encodeInteger(key, value);
}

void KeyedEncoder::encodeInt32(QStringView key, std::int32_t value)
{
    encodeInteger(key, value);
}

void KeyedEncoder::encodeDouble(QStringView key, double value)
{
    setItem(m_dictionary, key, plist_new_real(value));
}

// Stores the data under the key itself, where `decodeBytes` looks for it. A QByteArray given to
// `encodeObject` becomes an entry of its own, which `decodeBytes` refuses.
void KeyedEncoder::encodeBytes(QStringView key, const QByteArray &value)
{
    setItem(m_dictionary, key, plist_new_data(value.constData(), std::uint64_t(value.size())));
}

void KeyedEncoder::encodeObjectList(QStringView key, const ArchivedArray &objects)
{
    const plist_t references = plist_new_array();
    // An empty value adds reference 0 and so keeps its place in the list.
    for (const std::any &object : objects)
        plist_array_append_item(references, plist_new_uid(m_archiver.add(object)));
    setItem(m_dictionary, key, references);
}

} // namespace tarnwick::platform
