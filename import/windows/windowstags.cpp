#include "windowstags.h"

#include <model/organisingentities.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace tarnwick {

WindowsTags::WindowsTags(WindowsDatabase &sql, qint64 clientID)
    : m_sql(sql)
    , m_clientID(clientID)
{}

platform::Expected<QHash<QString, Tag *>, WindowsDatabaseError>
WindowsTags::read(platform::ObjectContext &context)
{
    auto query = m_sql.prepare(
        u"SELECT Category.CategoryId, MainCategory.Type, MainCategory.MainCategoryId, "
        "MainCategory.Name AS MainCategory, Category.Name AS Category, MainCategory.MandatorId "
        "FROM Category LEFT OUTER JOIN MainCategory ON Category.MainCategoryId = "
        "MainCategory.MainCategoryId WHERE MainCategory.Type IN (2, 4) AND "
        "MainCategory.MandatorId = ?"_s);
    if (!query)
        return platform::Unexpected(query.error());
    (*query)->bindInt64(1, m_clientID);
    QHash<QString, Tag *> tags;
    QSet<QString> used;
    for (;;) {
        auto row = (*query)->next();
        if (!row)
            return platform::Unexpected(row.error());
        if (!*row)
            break;
        Tag *tag = Tag::insertNew(context);
        const QString base = (*query)->text(u"Category"_s).value_or(QString());
        QString name = base;
        for (int counter = 1; used.contains(name); ++counter)
            name = base + u"-"_s + QString::number(counter);
        tag->setStringValue(name);
        used.insert(name);
        tags.insert((*query)->text(u"CategoryId"_s).value_or(QString()), tag);
    }
    return tags;
}

} // namespace tarnwick
