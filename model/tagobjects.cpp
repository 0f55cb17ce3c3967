#include "tagobjects.h"

#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace tarnwick {

QList<Tag *> tagObjects(const QStringList &texts, platform::ObjectContext &context)
{
    platform::FetchRequest request = Tag::fetchRequest();
    request.predicate = platform::Predicate::format(u"%@ contains stringValue"_s, texts);
    QList<Tag *> result;
    if (const auto fetched = context.fetch(request)) {
        for (platform::ManagedObject *object : *fetched) {
            if (auto *tag = dynamic_cast<Tag *>(object))
                result.append(tag);
        }
    }
    QStringList missing;
    QSet<QString> seen;
    for (const Tag *tag : std::as_const(result))
        seen.insert(tag->stringValue().value_or(QString()));
    for (const QString &text : texts) {
        if (seen.contains(text))
            continue;
        seen.insert(text);
        missing.append(text);
    }
    for (const QString &text : std::as_const(missing)) {
        Tag *tag = Tag::insertNew(context);
        tag->setStringValue(text);
        result.append(tag);
    }
    return result;
}

} // namespace tarnwick
