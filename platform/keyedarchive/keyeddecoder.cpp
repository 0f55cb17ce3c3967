/*
 * Turns the object list of a keyed archive into C++ values on demand. A factory asks its decoder
 * for a key, and a reference found there goes to the shared Unarchiver, which builds the object it
 * names, often by running another factory with a decoder of its own. The Unarchiver holds the
 * cache, the marks, the depth and the first error for the whole decoding. Once an error is set,
 * further references give empty values, so a factory need not check after every key.
 */
#include "keyeddecoder.h"

#include "keyedarchivestate.h"

#include <limits>

namespace tarnwick::platform {

namespace detail {

// Members are initialised in the order of their declaration, so `count` must stay declared before
// `cache` and `marks`, which take one slot per entry from it.
Unarchiver::Unarchiver(plist_t objectList, const KeyedClassTable &classTable)
    : objects(objectList)
    , count(plist_array_get_size(objectList))
    , classes(classTable)
    , cache(count)
    , marks(count, Mark::New)
{}

std::any Unarchiver::object(plist_t reference)
{
    if (error)
        return {};
    if (!reference || plist_get_node_type(reference) != PLIST_UID) {
        error = KeyedArchive::Error{KeyedArchive::Code::badReference, {}};
        return {};
    }
    std::uint64_t index = 0;
    plist_get_uid_val(reference, &index);
    // Compared as a 64-bit number, before it serves as a subscript and before `makeObject` narrows
    // it to 32 bits. With 10 entries, 9 is the last valid index.
    if (index >= count) {
        error = KeyedArchive::Error{KeyedArchive::Code::badReference, {}};
        return {};
    }
    switch (marks[index]) {
    case Mark::Done:
        return cache[index];
    // Still being made further up the call stack, so the object holds itself: entry 3 refers to 5,
    // and 5 refers back to 3 while 3 is marked Decoding.
    case Mark::Decoding:
        error = KeyedArchive::Error{KeyedArchive::Code::cycle, {}};
        return {};
    case Mark::New:
        break;
    }
    // Counts the objects being made at this moment, so 64 may be open at once and the 65th is
    // refused. A finished object was answered above and costs no depth.
    if (depth >= KeyedArchive::maxDepth) {
        error = KeyedArchive::Error{KeyedArchive::Code::tooDeep, {}};
        return {};
    }
    marks[index] = Mark::Decoding;
    ++depth;
    std::any value = makeObject(index);
    --depth;
    marks[index] = Mark::Done;
    // After a failure the mark says Done over an empty slot; the error check at the top keeps that
    // slot from being handed out.
    if (error)
        return {};
    cache[index] = value;
    return value;
}

QString stringValue(plist_t node)
{
    std::uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

std::any Unarchiver::makeObject(std::uint64_t index)
{
    const plist_t node = plist_array_get_item(objects, static_cast<std::uint32_t>(index));
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        QString text = stringValue(node);
        // Compared by text and not by index. The empty value means no object and is not an error.
        if (text == u"$null")
            return {};
        return text;
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // A negative number is held as its 64-bit two's complement, so the cast brings it back:
        // 18446744073709551615 becomes -1.
        return static_cast<std::int64_t>(value);
    }
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, static_cast<qsizetype>(length));
    }
    case PLIST_DICT:
        break;
    // Such as an array, a date or another reference placed directly in the list.
    default:
        error = KeyedArchive::Error{KeyedArchive::Code::badValue, {}};
        return {};
    }

    const plist_t classReference = plist_dict_get_item(node, "$class");
    std::uint64_t classIndex = 0;
    if (!classReference || plist_get_node_type(classReference) != PLIST_UID) {
        error = KeyedArchive::Error{KeyedArchive::Code::badReference, {}};
        return {};
    }
    plist_get_uid_val(classReference, &classIndex);
    // Looked up by hand and not through `object`: a class description has no "$class" of its own
    // and would be refused there.
    const plist_t classNode =
        classIndex < count ? plist_array_get_item(objects, static_cast<std::uint32_t>(classIndex))
                           : nullptr;
    const plist_t nameNode = classNode && plist_get_node_type(classNode) == PLIST_DICT
                                 ? plist_dict_get_item(classNode, "$classname")
                                 : nullptr;
    if (!nameNode || plist_get_node_type(nameNode) != PLIST_STRING) {
        error = KeyedArchive::Error{KeyedArchive::Code::badReference, {}};
        return {};
    }
    const QString className = stringValue(nameNode);
    // Only "$classname" decides. The list of superclasses is not consulted, so a subclass of a
    // known class needs a factory of its own.
    const KeyedClassTable::Factory *factory = classes.factory(className);
    if (!factory) {
        error = KeyedArchive::Error{KeyedArchive::Code::unknownClass, className};
        return {};
    }
    // Lives for this one call, so a factory must not keep a reference to it.
    KeyedDecoder decoder(*this, node, className);
    return (*factory)(decoder);
}

} // namespace detail

KeyedDecoder::KeyedDecoder(detail::Unarchiver &unarchiver, void *dictionary, QString className)
    : m_unarchiver(unarchiver)
    , m_dictionary(dictionary)
    , m_className(std::move(className))
{}

// The node still belongs to the property list; callers must not free it.
void *KeyedDecoder::value(QStringView key) const
{
    return plist_dict_get_item(static_cast<plist_t>(m_dictionary), key.toUtf8().constData());
}

bool KeyedDecoder::containsValue(QStringView key) const
{
    return value(key) != nullptr;
}

std::any KeyedDecoder::decodeObject(QStringView key)
{
    const plist_t node = value(key);
    if (!node)
        return {};
    return m_unarchiver.object(node);
}

std::optional<QString> KeyedDecoder::decodeString(QStringView key)
{
    const plist_t node = value(key);
    // An inline string is returned as it stands, even "$null", which means no object only as an
    // entry of the object list.
    if (node && plist_get_node_type(node) == PLIST_STRING)
        return detail::stringValue(node);
    return decodeObjectOf<QString>(key);
}

bool KeyedDecoder::decodeBool(QStringView key)
{
    const plist_t node = value(key);
    if (!node)
        return false;
    if (plist_get_node_type(node) == PLIST_BOOLEAN) {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return flag != 0;
    }
    // `decodeInteger` and this method call each other only for the kind that the other reads
    // itself, so the call goes one step and ends.
    if (plist_get_node_type(node) == PLIST_UINT)
        return decodeInteger(key) != 0;
    fail(KeyedArchive::Code::badValue);
    return false;
}

std::int64_t KeyedDecoder::decodeInteger(QStringView key)
{
    const plist_t node = value(key);
    if (!node)
        return 0;
    if (plist_get_node_type(node) == PLIST_UINT) {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        return static_cast<std::int64_t>(number);
    }
    if (plist_get_node_type(node) == PLIST_BOOLEAN)
        return decodeBool(key) ? 1 : 0;
    fail(KeyedArchive::Code::badValue);
    return 0;
}

std::int64_t KeyedDecoder::decodeInt64(QStringView key)
{
    return decodeInteger(key);
}

std::int32_t KeyedDecoder::decodeInt32(QStringView key)
{
    const std::int64_t number = decodeInteger(key);
    // 2147483648 is refused here instead of wrapping round to -2147483648.
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max()) {
        fail(KeyedArchive::Code::badValue);
        return 0;
    }
    return static_cast<std::int32_t>(number);
}

double KeyedDecoder::decodeDouble(QStringView key)
{
    const plist_t node = value(key);
    if (!node)
        return 0;
    if (plist_get_node_type(node) == PLIST_REAL) {
        double number = 0;
        plist_get_real_val(node, &number);
        return number;
    }
    // A whole number may be stored as an integer, so 5 reads as 5.0. A boolean is refused, unlike
    // in `decodeInteger`.
    if (plist_get_node_type(node) == PLIST_UINT)
        return static_cast<double>(decodeInteger(key));
    fail(KeyedArchive::Code::badValue);
    return 0;
}

QByteArray KeyedDecoder::decodeBytes(QStringView key)
{
    const plist_t node = value(key);
    if (!node)
        return {};
    if (plist_get_node_type(node) != PLIST_DATA) {
        fail(KeyedArchive::Code::badValue);
        return {};
    }
    std::uint64_t length = 0;
    const char *bytes = plist_get_data_ptr(node, &length);
    return QByteArray(bytes, static_cast<qsizetype>(length));
}

ArchivedArray KeyedDecoder::decodeObjectList(QStringView key)
{
    const plist_t node = value(key);
    if (!node)
        return {};
    if (plist_get_node_type(node) != PLIST_ARRAY) {
        fail(KeyedArchive::Code::badValue);
        return {};
    }
    const std::uint32_t size = plist_array_get_size(node);
    ArchivedArray objects;
    objects.reserve(qsizetype(size));
    // Null references stay in the list as empty values, so positions match those in the archive.
    // The loop ends at the first error, which can leave the list short.
    for (std::uint32_t i = 0; i < size && !failed(); ++i)
        objects.push_back(m_unarchiver.object(plist_array_get_item(node, i)));
    return objects;
}

void KeyedDecoder::fail(KeyedArchive::Code code, const QString &className)
{
    // The first error is kept, since later ones may only follow from it.
    if (!m_unarchiver.error)
        m_unarchiver.error = KeyedArchive::Error{code, className};
}

bool KeyedDecoder::failed() const
{
    return m_unarchiver.error.has_value();
}

} // namespace tarnwick::platform
