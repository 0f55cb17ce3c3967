/*
 * Reads a binary or XML property list into QVariants within fixed limits on bytes, nesting and
 * elements. `readFile` fetches the bytes from a regular file and passes them to `parse`, which
 * chooses a check by the first eight bytes and gives the data to the library only when that check
 * finds no problem. `toVariant` then copies the library's tree into Qt values, counting once more
 * as it goes, and the tree is freed.
 */
#include "propertylist.h"

#include "keyedarchive/binarypropertylist.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace tarnwick::platform {

namespace {

using Error = PropertyList::Error;

/// Where the tag that starts at `at` ("<") ends, quoted attribute values skipped; -1 when it
/// does not end.
qsizetype tagEnd(const QByteArray &data, qsizetype at)
{
    // The quote now open, or 0. While it is set, a closing bracket is part of an attribute value,
    // and only the same kind of quote ends it.
    char quote = 0;
    for (qsizetype i = at + 1; i < data.size(); ++i) {
        const char c = data.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

/// The end of the construct that starts at `at` with `open` and ends with `close`, or -1.
qsizetype skipPast(const QByteArray &data, qsizetype at, const char *open, const char *close)
{
    // The search starts after `open`, so its characters cannot also serve as part of `close`. The
    // result is the last character of `close`: a three-character end found at 10 gives 12.
    const qsizetype end = data.indexOf(close, at + qsizetype(qstrlen(open)));
    return end < 0 ? -1 : end + qsizetype(qstrlen(close)) - 1;
}

// The nesting and the number of elements of an XML property list, counted on its text without
// building anything: the library's reader and the values made from it then stay within both.
std::optional<Error> checkXML(const QByteArray &data)
{
    int depth = 0;
    qint64 elements = 0;
    qsizetype at = 0;
    while ((at = data.indexOf('<', at)) >= 0) {
        qsizetype end = -1;
        // Comments and CDATA sections are tested before the document type, which shares their
        // first two characters. Brackets inside them are text and must not be counted as elements.
        if (data.mid(at, 4) == "<!--") {
            end = skipPast(data, at, "<!--", "-->");
        } else if (data.mid(at, 9) == "<![CDATA[") {
            end = skipPast(data, at, "<![CDATA[", "]]>");
        } else if (data.mid(at, 2) == "<?") {
            end = skipPast(data, at, "<?", "?>");
        } else if (data.mid(at, 2) == "<!") {
            // A document type: its own declarations, if any, end with "]>".
            const qsizetype close = tagEnd(data, at);
            // A square bracket matters only if it comes before the end of the tag; a later one
            // belongs to the content.
            const qsizetype bracket = data.indexOf('[', at);
            end = bracket >= 0 && (close < 0 || bracket < close)
                      ? skipPast(data, bracket, "[", "]>")
                      : close;
        } else {
            end = tagEnd(data, at);
            // Returned before the reads below: once an end is found, both `at + 1` and `end - 1`
            // lie within the data.
            if (end < 0)
                return Error::malformed;
            if (data.at(at + 1) == '/') {
                --depth;
            } else {
                // Counts every opening tag, the outer element and dictionary keys included.
                if (++elements > PropertyList::maximumElements)
                    return Error::tooLarge;
                // The outer element takes a level of its own, hence the one extra: a string in a
                // dictionary stands at depth 3. A tag that closes itself opens no level, and
                // `depth` is then left as it is.
                if (data.at(end - 1) != '/' && ++depth > PropertyList::maximumDepth + 1)
                    return Error::tooDeep;
            }
        }
        if (end < 0)
            return Error::malformed;
        // Goes on behind the whole construct, so nothing inside it is taken for a tag.
        at = end + 1;
    }
    return std::nullopt;
}

// For strings that the library allocates and the caller must free; takes over `text`.
QString takeString(char *text)
{
    const QString result = QString::fromUtf8(text);
    std::free(text);
    return result;
}

/// The depth is bounded by the checks before, and checked again here: the recursion can never
/// go deeper than `maximumDepth`.
Expected<QVariant, Error> toVariant(plist_t node, int depth, qint64 &elements)
{
    if (depth > PropertyList::maximumDepth)
        return Unexpected(Error::tooDeep);
    // One counter is passed by reference through the whole recursion, so this limits the total and
    // not the size of one container. Dictionary keys are not counted here.
    if (++elements > PropertyList::maximumElements)
        return Unexpected(Error::tooLarge);
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // A negative number arrives as its 64-bit two's complement, and the cast restores the
        // sign.
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        char *value = nullptr;
        plist_get_string_val(node, &value);
        return QVariant(takeString(value));
    }
    case PLIST_DATA: {
        char *value = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &value, &length);
        QByteArray data(value, static_cast<qsizetype>(length));
        std::free(value);
        return QVariant(data);
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Property lists count from the start of 2001.
        const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        // Widened before multiplying, as 32 bits would overflow after about 24 days. Microseconds
        // are cut to milliseconds: 1 second and 250999 microseconds give 1250.
        return QVariant(epoch.addMSecs(qint64(seconds) * 1000 + microseconds / 1000));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const std::uint32_t size = plist_array_get_size(node);
        for (std::uint32_t i = 0; i < size; ++i) {
            auto item = toVariant(plist_array_get_item(node, i), depth + 1, elements);
            // The first error ends the whole conversion, and the part of the list made so far is
            // dropped.
            if (!item)
                return item;
            list.append(std::move(*item));
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        // The iterator is the caller's to free, and this also covers the early return on an error
        // inside the loop.
        const std::unique_ptr<void, void (*)(void *)> ownIterator(iterator, std::free);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            // The key is a copy that `takeString` frees; the value still belongs to the tree.
            // After the last entry the key stays null.
            plist_dict_next_item(node, iterator, &key, &value);
            if (!key)
                break;
            const QString name = takeString(key);
            auto item = toVariant(value, depth + 1, elements);
            if (!item)
                return item;
            map.insert(name, std::move(*item));
        }
        return QVariant(map);
    }
    default:
        // A kind with no counterpart here, such as a reference, becomes an invalid QVariant and
        // does not fail the rest.
        return QVariant();
    }
}

} // namespace

Expected<QByteArray, PropertyList::Error> readRegularFile(const QString &path, qint64 maximumBytes)
{
    // Opened without waiting, so that a pipe cannot hold the reader up, and asked about once
    // open, so that nothing takes the file's place between the look and the read: a device or a
    // pipe would give without end, or never.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return Unexpected(Error::unreadable);
    QFile file;
    // Once this succeeds, the QFile closes the descriptor on every return below; if it fails, the
    // descriptor is still ours to close.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return Unexpected(Error::unreadable);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return Unexpected(Error::unreadable);
    if (!S_ISREG(status.st_mode))
        return Unexpected(Error::notAFile);
    // Refuses a large file before reading any of it.
    if (status.st_size > maximumBytes)
        return Unexpected(Error::tooLarge);
    // Asks for one byte more than allowed, so that a file that has grown since its size was taken
    // is noticed. With a limit of 100, exactly 100 bytes pass and a longer file gives 101.
    const QByteArray data = file.read(maximumBytes + 1);
    if (data.size() > maximumBytes)
        return Unexpected(Error::tooLarge);
    // A failed read can look like a short or empty file, so the error is asked for as well. A file
    // that is really empty gives empty data.
    if (file.error() != QFileDevice::NoError)
        return Unexpected(Error::unreadable);
    return data;
}

Expected<QVariant, PropertyList::Error> PropertyList::readFile(const QString &path)
{
    const auto data = readRegularFile(path, maximumBytes);
    if (!data)
        return Unexpected(data.error());
    return parse(*data);
}

Expected<QVariant, PropertyList::Error> PropertyList::parse(const QByteArray &data)
{
    // Repeated for callers that pass bytes of their own and not a file.
    if (data.size() > maximumBytes)
        return Unexpected(Error::tooLarge);
    if (data.startsWith("bplist00")) {
        if (const auto problem = detail::checkBinaryPropertyList(data)) {
            // Lists each code without a default, so that the compiler can warn when one is added.
            // Depth and size keep their meaning; the rest become `malformed`.
            switch (*problem) {
            case KeyedArchive::Code::tooDeep:
                return Unexpected(Error::tooDeep);
            case KeyedArchive::Code::tooLarge:
                return Unexpected(Error::tooLarge);
            case KeyedArchive::Code::notAPropertyList:
            case KeyedArchive::Code::notAKeyedArchive:
            case KeyedArchive::Code::unknownClass:
            case KeyedArchive::Code::badReference:
            case KeyedArchive::Code::cycle:
            case KeyedArchive::Code::badValue:
                return Unexpected(Error::malformed);
            }
            return Unexpected(Error::malformed);
        }
    } else if (const auto problem = checkXML(data)) {
        return Unexpected(*problem);
    }
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<std::uint32_t>(data.size()), &root);
    if (!root)
        return Unexpected(Error::malformed);
    // Frees the tree on success and on error alike; the result holds copies and does not point
    // into it.
    const std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    qint64 elements = 0;
    return toVariant(root, 0, elements);
}

} // namespace tarnwick::platform
