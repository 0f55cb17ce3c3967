#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QXmlStreamAttributes;

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Tag;

/// Reads the ZRB category file ("categories.xml") into tags. Categories nest; a sub-category's
/// tag is named after its parents ("Haushalt: Miete").
class ZRBTagsSerialization {
public:
    explicit ZRBTagsSerialization(platform::ObjectContext &context);

    /// Inserts one tag for each distinct full name read before the end of the file or its first
    /// XML error, and answers them.
    QList<Tag *> tags(const QByteArray &data);
    /// The tag of each category id that made one.
    const std::map<qint64, Tag *> &dic() const { return m_dic; }

private:
    void startCategory(const QXmlStreamAttributes &attributes);
    void endCategory();

    platform::ObjectContext &m_context;
    std::map<qint64, QString> m_tmpDic;
    QStringList m_rootCategories;
    /// For each open category element, whether its start made an entry.
    std::vector<bool> m_openElements;
    std::map<qint64, Tag *> m_dic;
};

} // namespace tarnwick
