#pragma once

#include <platform/store/storemodel.h>

#include <memory>

namespace tarnwick {

/// The managed object model "Document", version 4: fifteen entities, one class each.
std::shared_ptr<const platform::ManagedObjectModel> documentModel();

/// The longest text, in characters, a document may hold in one field: the most a text field of
/// the program takes (Qt's line edit holds 32,767). Names, addresses, messages, references,
/// accounting texts, paths and links of every entity are bounded by it.
inline constexpr qsizetype documentFieldLength = 32767;
/// The longest search string: one is made from all texts of its payment or address.
inline constexpr qsizetype documentSearchStringLength = 1024 * 1024;
/// The bound of an attribute of the document model, by the kind of its field; a file holding a
/// longer text is refused when it is opened.
qsizetype documentTextLimit(const QString &entity, const QString &attribute);

} // namespace tarnwick
