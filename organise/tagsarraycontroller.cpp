/*
 * Keeps a localized, one-column list of tags sorted by stored name, with outer white space trimmed
 * whenever a name is shown or edited. Display and renaming go through the same pair of helper
 * functions, while add() writes its default name straight to the tag. Adding to an empty list also
 * queues a notification from this controller.
 */
#include "tagsarraycontroller.h"

#include <model/organisingentities.h>
#include <platform/notificationcenter.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

std::optional<QString> displayStringValue(const Tag &tag)
{
    const std::optional<QString> name = tag.stringValue();
    return name ? std::optional(name->trimmed()) : std::nullopt;
}

void setDisplayStringValue(Tag &tag, const std::optional<QString> &name)
{
    tag.setStringValue(name ? std::optional(name->trimmed()) : std::nullopt);
}

TagsArrayController::TagsArrayController(QObject *parent)
    : RemovableArrayController(Tag::entityName.toString(), parent)
{
    setColumns({{LocalizedStrings::lookup(u"general.menu.master_data.tags"_s),
                 [](const platform::ManagedObject &object) -> QVariant {
                     // An object that is not a tag shows as an empty cell, as does a tag without a
                     // name.
                     const auto *tag = dynamic_cast<const Tag *>(&object);
                     return tag ? displayStringValue(*tag).value_or(QString()) : QString();
                 },
                 [](platform::ManagedObject &object, const QString &text) {
                     if (auto *tag = dynamic_cast<Tag *>(&object))
                         setDisplayStringValue(*tag, text);
                 }}});
    setSortDescriptors({{u"stringValue"_s, true, platform::SortDescriptor::Comparison::Localized}});
}

void TagsArrayController::add()
{
    platform::ObjectContext *context = managedObjectContext();
    if (!context)
        return;
    QStringList used;
    for (platform::ManagedObject *object : arrangedObjects())
        if (const auto *tag = dynamic_cast<const Tag *>(object))
            used.append(tag->stringValue().value_or(QString()));
    // Read before addObject, after which the list would no longer count as empty.
    const bool wasEmpty = arrangedObjects().isEmpty();

    const QString untitled = LocalizedStrings::lookup(u"tags.untitled"_s);
    QString name = untitled;
    // The bare default is tried first, then suffixes from 1: with the bare name and suffix 1 both
    // listed, the loop stops at suffix 2.
    for (int number = 1; used.contains(name); ++number)
        name = untitled + u" "_s + QString::number(number);
    Tag *tag = Tag::insertNew(*context);
    tag->setStringValue(name);
    addObject(tag);
    if (wasEmpty)
        platform::NotificationCenter::defaultCenter().postQueued(paymentNotifications::didCreateTag,
                                                                 this);
}

} // namespace tarnwick
