/*
 * Reads and writes the outer frame of a keyed archive and keeps the table that links class names
 * and C++ types to the functions handling them. To decode, the bytes are checked, parsed and
 * tested for the four entries an archive has, and then the caller's function reads the top objects
 * through a decoder. To encode, the caller's function fills the top dictionary first, and the
 * frame is put round it and the collected objects afterwards.
 */
#include "keyedarchive.h"

#include "binarypropertylist.h"
#include "keyedarchivestate.h"
#include "keyeddecoder.h"
#include "keyedencoder.h"

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

KeyedClassTable &KeyedClassTable::add(const QString &className, Factory factory)
{
    m_factories[className] = std::move(factory);
    return *this;
}

// The pointer leads into the table itself, so it must not outlive the table; null means that the
// class is not known.
const KeyedClassTable::Factory *KeyedClassTable::factory(const QString &className) const
{
    const auto found = m_factories.find(className);
    return found == m_factories.end() ? nullptr : &found->second;
}

const KeyedClassTable::Writer *KeyedClassTable::writer(const std::type_info &type) const
{
    const auto found = m_writers.find(std::type_index(type));
    return found == m_writers.end() ? nullptr : &found->second;
}

// Accepts a null node, so the result of a lookup that found nothing can be tested directly.
static bool hasType(plist_t node, plist_type type)
{
    return node && plist_get_node_type(node) == type;
}

Expected<void, KeyedArchive::Error>
KeyedArchive::decode(const QByteArray &data, const KeyedClassTable &classes,
                     const std::function<void(KeyedDecoder &)> &readTop)
{
    // Has to come before the parser, and also bounds the size before it is narrowed to 32 bits
    // below.
    if (const auto problem = detail::checkBinaryPropertyList(data))
        return Unexpected(Error{*problem, {}});
    plist_t parsed = nullptr;
    plist_from_bin(data.constData(), static_cast<std::uint32_t>(data.size()), &parsed);
    // Owns the whole parsed tree. The nodes fetched below are borrowed from it, so it must outlive
    // the decoder, which being declared later is destroyed first.
    const detail::PlistPointer root(parsed);
    if (!parsed)
        return Unexpected(Error{Code::notAPropertyList, {}});

    const plist_t archiver =
        hasType(parsed, PLIST_DICT) ? plist_dict_get_item(parsed, "$archiver") : nullptr;
    const plist_t version =
        hasType(parsed, PLIST_DICT) ? plist_dict_get_item(parsed, "$version") : nullptr;
    const plist_t top = hasType(parsed, PLIST_DICT) ? plist_dict_get_item(parsed, "$top") : nullptr;
    const plist_t objects =
        hasType(parsed, PLIST_DICT) ? plist_dict_get_item(parsed, "$objects") : nullptr;
    // The version is tested only for its kind, not its value.
    if (!hasType(archiver, PLIST_STRING) || detail::stringValue(archiver) != u"NSKeyedArchiver" ||
        !hasType(version, PLIST_UINT) || !hasType(top, PLIST_DICT) ||
        !hasType(objects, PLIST_ARRAY) || plist_array_get_size(objects) == 0)
        return Unexpected(Error{Code::notAKeyedArchive, {}});

    detail::Unarchiver unarchiver(objects, classes);
    KeyedDecoder decoder(unarchiver, top, QString());
    readTop(decoder);
    // The reading function returns nothing, so errors met on the way are seen only here; what it
    // has read counts only if decode succeeds.
    if (unarchiver.error)
        return Unexpected(*unarchiver.error);
    return {};
}

QByteArray KeyedArchive::encode(const KeyedClassTable &classes,
                                const std::function<void(KeyedEncoder &)> &writeTop)
{
    detail::Archiver archiver(classes);
    const plist_t top = plist_new_dict();
    {
        KeyedEncoder encoder(archiver, top);
        writeTop(encoder);
    }
    const detail::PlistPointer root(plist_new_dict());
    plist_dict_set_item(root.get(), "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root.get(), "$version", plist_new_uint(100000));
    // Setting an item hands it over to the dictionary. So top is not freed separately, and the
    // archiver releases its objects so that they are not freed twice.
    plist_dict_set_item(root.get(), "$top", top);
    plist_dict_set_item(root.get(), "$objects", archiver.objects.release());

    char *bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    // Copies the bytes, so the library's buffer can be freed right after.
    QByteArray data(bytes, static_cast<qsizetype>(length));
    plist_to_bin_free(bytes);
    return data;
}

QString describe(KeyedArchive::Code code)
{
    switch (code) {
    case KeyedArchive::Code::notAPropertyList:
        return u"The file is not a property list, or it is damaged."_s;
    case KeyedArchive::Code::notAKeyedArchive:
        return u"The file is not a keyed archive."_s;
    case KeyedArchive::Code::unknownClass:
        return u"The file holds an object of a class that is not expected there."_s;
    case KeyedArchive::Code::badReference:
        return u"The file refers to an object that it does not hold."_s;
    case KeyedArchive::Code::cycle:
        return u"The file holds an object that contains itself."_s;
    case KeyedArchive::Code::tooDeep:
        return u"The file nests its objects too deeply."_s;
    case KeyedArchive::Code::tooLarge:
        return u"The file is too large."_s;
    case KeyedArchive::Code::badValue:
        return u"The file holds a value of the wrong kind."_s;
    }
    // Reached only for a number that is none of the codes.
    return {};
}

} // namespace tarnwick::platform
