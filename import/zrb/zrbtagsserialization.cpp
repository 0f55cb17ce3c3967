/*
 * Works in two passes: the XML is first read into a map from id to full name, and only then are
 * tags inserted into the object context. Start and end elements drive two stacks in step, one of
 * full names and one of flags telling whether the element pushed a name, so an end element undoes
 * just what its start did.
 */
#include "zrbtagsserialization.h"

#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isCategory(QStringView name)
{
    return name.compare(u"category"_s, Qt::CaseInsensitive) == 0;
}

std::optional<qint64> decimalInteger(const QString &text)
{
    // The whole text must be digits with at most one sign, so "12a", " 12" and "" give nothing.
    // Digits alone can still overflow: 9223372036854775808 matches, but the conversion clears ok.
    static const QRegularExpression pattern(u"\\A[+-]?[0-9]+\\z"_s);
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

ZRBTagsSerialization::ZRBTagsSerialization(platform::ObjectContext &context)
    : m_context(context)
{}

void ZRBTagsSerialization::startCategory(const QXmlStreamAttributes &attributes)
{
    std::optional<QString> idText;
    std::optional<QString> name;
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name().compare(u"id"_s, Qt::CaseInsensitive) == 0)
            idText = attribute.value().toString();
        else if (attribute.name().compare(u"name"_s, Qt::CaseInsensitive) == 0)
            name = attribute.value().toString();
    }
    const std::optional<qint64> id = idText ? decimalInteger(*idText) : std::nullopt;
    // An unusable category still pushes a flag, or its end would pop its parent's name. Its
    // children are named after the nearest usable ancestor.
    if (!id || !name || name->isEmpty()) {
        m_openElements.push_back(false);
        return;
    }
    // The last entry already holds the whole path, so one prefix is enough: "A", then "A: B", then
    // "A: B: C".
    const QString fullName =
        m_rootCategories.isEmpty() ? *name : m_rootCategories.last() + u": "_s + *name;
    m_tmpDic[*id] = fullName;
    m_rootCategories.append(fullName);
    m_openElements.push_back(true);
}

void ZRBTagsSerialization::endCategory()
{
    if (m_openElements.empty())
        return;
    const bool madeEntry = m_openElements.back();
    m_openElements.pop_back();
    if (madeEntry && !m_rootCategories.isEmpty())
        m_rootCategories.removeLast();
}

QList<Tag *> ZRBTagsSerialization::tags(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && isCategory(reader.name()))
            startCategory(reader.attributes());
        else if (token == QXmlStreamReader::EndElement && isCategory(reader.name()))
            endCategory();
    }
    // Input that breaks off inside open categories leaves entries here, which would prefix the
    // names of a later call.
    m_rootCategories.clear();
    m_openElements.clear();

    QSet<QString> made;
    QList<Tag *> answer;
    // The map runs by ascending id, not in file order. If ids 3 and 7 share a full name, 3 gets
    // the tag and 7 has no entry in m_dic.
    for (const auto &[id, fullName] : m_tmpDic) {
        if (made.contains(fullName))
            continue;
        made.insert(fullName);
        Tag *tag = Tag::insertNew(m_context);
        tag->setStringValue(fullName);
        m_dic[id] = tag;
        answer.append(tag);
    }
    return answer;
}

} // namespace tarnwick
