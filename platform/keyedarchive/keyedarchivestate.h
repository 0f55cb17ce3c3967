#pragma once

#include "keyedarchive.h"

#include <QString>

#include <plist/plist.h>

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick::platform::detail {

struct PlistDeleter {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPointer = std::unique_ptr<void, PlistDeleter>;

QString stringValue(plist_t node);

/// What one decoding shares between the decoders of its objects.
struct Unarchiver {
    enum class Mark : std::uint8_t { New, Decoding, Done };

    Unarchiver(plist_t objectList, const KeyedClassTable &classTable);

    /// The object a reference names, decoded on first use.
    std::any object(plist_t reference);
    std::any makeObject(std::uint64_t index);

    plist_t objects;
    std::uint32_t count;
    const KeyedClassTable &classes;
    std::vector<std::any> cache;
    std::vector<Mark> marks;
    int depth = 0;
    std::optional<KeyedArchive::Error> error;
};

/// What one encoding shares between the encoders of its objects.
struct Archiver {
    explicit Archiver(const KeyedClassTable &classTable);

    /// Appends the object to the object list and answers its reference number.
    std::uint64_t add(const std::any &object);
    std::uint64_t addClass(const QStringList &chain);

    PlistPointer objects;
    const KeyedClassTable &classes;
    std::map<QStringList, std::uint64_t> classReferences;
};

} // namespace tarnwick::platform::detail
