/*
 * Builds, sorts and archives a tree in which a parent holds its children by shared pointers and a
 * child points back with a plain pointer. The add, insert and remove methods update both
 * directions together. TrayNode adds a title, an optional rule and an icon to BKTreeNode and
 * supplies the title order that sorting needs. addTrayClasses connects both classes to the keyed
 * archive: reading creates a node by class name and calls its decode, writing goes through the
 * virtual className and encode.
 */
#include "traynode.h"

#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using tarnwick::platform::ArchivedArray;
using tarnwick::platform::ArchivedImage;
using tarnwick::platform::Expected;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::KeyedClassTable;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;
using tarnwick::platform::Unexpected;

namespace yorvel {

QString BKTreeNode::Error::text() const
{
    return u"-compare not implemented."_s;
}

BKTreeNode::~BKTreeNode()
{
    // A child also held elsewhere can outlive this node, and its plain m_parent would then dangle.
    for (const auto &child : m_childNodes)
        child->m_parent = nullptr;
}

void BKTreeNode::addChild(std::shared_ptr<BKTreeNode> node)
{
    if (!node)
        return;
    // Set before the move below, which leaves node empty. A node that already has a parent has to
    // leave it through removeFromParent first, since m_parent holds a single link.
    node->m_parent = this;
    m_childNodes.push_back(std::move(node));
}

void BKTreeNode::insertChild(std::shared_ptr<BKTreeNode> node, std::int32_t index)
{
    if (!node)
        return;
    node->m_parent = this;
    // With three children, -1 inserts at 0 and 7 appends at 3.
    const auto position = std::clamp<qsizetype>(index, 0, qsizetype(m_childNodes.size()));
    m_childNodes.insert(m_childNodes.begin() + position, std::move(node));
}

void BKTreeNode::removeChild(const BKTreeNode *node)
{
    const auto found = std::find_if(m_childNodes.begin(), m_childNodes.end(),
                                    [node](const auto &child) { return child.get() == node; });
    if (found == m_childNodes.end())
        return;
    (*found)->m_parent = nullptr;
    // Erasing may release the last reference and destroy the child, so its link is cleared before.
    m_childNodes.erase(found);
}

void BKTreeNode::removeAllChildren()
{
    for (const auto &child : m_childNodes)
        child->m_parent = nullptr;
    m_childNodes.clear();
}

void BKTreeNode::removeFromParent()
{
    // The parent may hold the last reference, in which case this object is destroyed during the
    // call; nothing may use it afterwards.
    if (m_parent)
        m_parent->removeChild(this);
}

std::shared_ptr<BKTreeNode> BKTreeNode::childAtIndex(std::int32_t index) const
{
    // Negative values are caught before the cast, which would turn them into huge sizes.
    if (index < 0 || std::size_t(index) >= m_childNodes.size())
        return nullptr;
    return m_childNodes[std::size_t(index)];
}

Expected<std::weak_ordering, BKTreeNode::Error> BKTreeNode::compare(const BKTreeNode &) const
{
    return Unexpected(Error{});
}

Expected<void, BKTreeNode::Error> BKTreeNode::recursiveSortChildren()
{
    std::optional<Error> failure;
    // The comparator cannot return an error, so it stores one in failure and answers false, which
    // counts as equal. Two plain BKTreeNode children thus keep their order while the error is
    // reported; with fewer than two children compare is not called at this level.
    std::stable_sort(m_childNodes.begin(), m_childNodes.end(),
                     [&failure](const auto &left, const auto &right) {
                         const auto order = left->compare(*right);
                         if (!order) {
                             failure = order.error();
                             return false;
                         }
                         return std::is_lt(*order);
                     });
    if (failure)
        return Unexpected(*failure);
    for (const auto &child : m_childNodes) {
        const auto sorted = child->recursiveSortChildren();
        if (!sorted)
            return sorted;
    }
    return {};
}

void BKTreeNode::decode(KeyedDecoder &decoder)
{
    removeAllChildren();
    for (const std::any &object :
         decoder.decodeObjectOf<ArchivedArray>(u"ChildNodes").value_or(ArchivedArray())) {
        // any_cast matches the exact type, so a child must arrive as a shared pointer to
        // BKTreeNode even when it is a TrayNode.
        const auto *node = std::any_cast<std::shared_ptr<BKTreeNode>>(&object);
        // A node may appear only once in a tree: a second parent would leave the first one's
        // link dangling.
        if (!node || !*node || (*node)->m_parent) {
            // Children added before the bad entry remain in the node.
            decoder.fail(KeyedArchive::Code::badValue);
            return;
        }
        addChild(*node);
    }
}

void BKTreeNode::encode(KeyedEncoder &encoder) const
{
    // Parent links are not written; decode restores them through addChild.
    encoder.encodeObject(u"ChildNodes", ArchivedArray(m_childNodes.begin(), m_childNodes.end()));
}

QString BKTreeNode::className() const
{
    return u"BKTreeNode"_s;
}

QString BKTreeNode::description() const
{
    return u"<%1: 0x%2>\n   \tchildNodes:%3\n   \tparent:0x%4\n"_s
        .arg(className(), QString::number(reinterpret_cast<quintptr>(this), 16))
        .arg(m_childNodes.size())
        .arg(QString::number(reinterpret_cast<quintptr>(m_parent), 16));
}

TrayNode::TrayNode(const QString &title, const std::optional<BKRule> &selectionRule,
                   const std::optional<ArchivedImage> &icon)
    : m_title(title)
    , m_selectionRule(selectionRule)
    , m_icon(icon)
{}

Expected<std::weak_ordering, BKTreeNode::Error> TrayNode::compare(const BKTreeNode &other) const
{
    const auto *tray = dynamic_cast<const TrayNode *>(&other);
    // Compares code units, case included, so "Zebra" comes before "apple". A node that is no
    // TrayNode counts as having an empty title.
    return QString::compare(m_title, tray ? tray->m_title : QString()) <=> 0;
}

void TrayNode::decode(KeyedDecoder &decoder)
{
    BKTreeNode::decode(decoder);
    m_title = decoder.decodeString(u"Title").value_or(QString());
    const auto rule = decoder.decodeObjectOf<std::shared_ptr<BKRule>>(u"SelectionRule");
    m_selectionRule = rule && *rule ? std::optional<BKRule>(**rule) : std::nullopt;
    m_icon = decoder.decodeObjectOf<ArchivedImage>(u"Icon");
    m_deletable = decoder.decodeBool(u"Deletable");
    m_expandable = decoder.decodeBool(u"Expandable");
    // The selection is not archived, so a node that has been read starts unselected.
    m_selected = false;
}

void TrayNode::encode(KeyedEncoder &encoder) const
{
    BKTreeNode::encode(encoder);
    encoder.encodeObject(u"Title", m_title);
    // Wrapped in a shared pointer because decode asks for the rule in that type.
    encoder.encodeObject(u"SelectionRule",
                         m_selectionRule ? std::any(std::make_shared<BKRule>(*m_selectionRule))
                                         : std::any());
    encoder.encodeObject(u"Icon", m_icon ? std::any(*m_icon) : std::any());
    encoder.encodeBool(u"Deletable", m_deletable);
    encoder.encodeBool(u"Expandable", m_expandable);
}

QString TrayNode::className() const
{
    return u"TrayNode"_s;
}

QString TrayNode::description() const
{
    // A single arg call fills the markers in one pass, so a title that contains %2 is not
    // substituted again.
    return u"%1   \ttitle:%2\n   \tselectionRule:%3\n   \tdeletable:%4\n   \texpandable:%5\n"
           u"   \tselected:%6\n"_s.arg(BKTreeNode::description(), m_title,
                                       m_selectionRule ? m_selectionRule->title() : u"(null)"_s,
                                       m_deletable ? u"1"_s : u"0"_s,
                                       m_expandable ? u"1"_s : u"0"_s,
                                       m_selected ? u"1"_s : u"0"_s);
}

void addTrayClasses(KeyedClassTable &classes)
{
    classes
        .add(u"BKTreeNode"_s,
             [](KeyedDecoder &decoder) -> std::any {
                 std::shared_ptr<BKTreeNode> node = std::make_shared<BKTreeNode>();
                 node->decode(decoder);
                 return node;
             })
        .add(u"TrayNode"_s, [](KeyedDecoder &decoder) -> std::any {
            // Held by the base pointer type on purpose: the writer below is registered for it and
            // BKTreeNode::decode casts to it.
            std::shared_ptr<BKTreeNode> node = std::make_shared<TrayNode>();
            node->decode(decoder);
            return node;
        });
    classes.addWriter<std::shared_ptr<BKTreeNode>>(
        [](const std::shared_ptr<BKTreeNode> &node, KeyedEncoder &encoder) {
            // Superclass names are listed by hand. A further node class needs its own list here
            // and a reader above under the name its className returns.
            encoder.setClassName(node->className(), node->className() == u"TrayNode"
                                                        ? QStringList{u"BKTreeNode"_s}
                                                        : QStringList{});
            node->encode(encoder);
        });
}

} // namespace yorvel
