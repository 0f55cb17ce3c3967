#pragma once

#include "bkrule.h"
#include "yorvel_export.h"

#include <platform/expected.h>
#include <platform/keyedarchive/archivedvalues.h>
#include <platform/keyedarchive/keyedarchive.h>

#include <QString>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace yorvel {

/// A node of a tree that owns its children; a child knows its parent without owning it.
class YORVEL_EXPORT BKTreeNode {
public:
    struct Error {
        /// "-compare not implemented."
        QString text() const;
        friend bool operator==(const Error &, const Error &) = default;
    };

    BKTreeNode() = default;
    BKTreeNode(const BKTreeNode &) = delete;
    BKTreeNode &operator=(const BKTreeNode &) = delete;
    virtual ~BKTreeNode();

    /// Appends the node and becomes its parent.
    void addChild(std::shared_ptr<BKTreeNode> node);
    /// Inserts the node at the index (clamped to the list) and becomes its parent.
    void insertChild(std::shared_ptr<BKTreeNode> node, std::int32_t index);
    /// Removes that very node when it is a child; anything else changes nothing.
    void removeChild(const BKTreeNode *node);
    void removeAllChildren();
    void removeFromParent();

    /// A copy of the child list.
    std::vector<std::shared_ptr<BKTreeNode>> children() const { return m_childNodes; }
    /// The child at the index; none outside the list.
    std::shared_ptr<BKTreeNode> childAtIndex(std::int32_t index) const;
    std::int32_t childCount() const { return static_cast<std::int32_t>(m_childNodes.size()); }
    BKTreeNode *parent() const { return m_parent; }

    /// A plain node has no order of its own.
    virtual tarnwick::platform::Expected<std::weak_ordering, Error>
    compare(const BKTreeNode &other) const;
    /// Sorts the children, then has each sort its own; fails where a node has no order.
    tarnwick::platform::Expected<void, Error> recursiveSortChildren();

    virtual void decode(tarnwick::platform::KeyedDecoder &decoder);
    virtual void encode(tarnwick::platform::KeyedEncoder &encoder) const;
    virtual QString className() const;
    virtual QString description() const;

private:
    std::vector<std::shared_ptr<BKTreeNode>> m_childNodes;
    BKTreeNode *m_parent = nullptr;
};

/// A tray of the former interface's source list: a title and the rule that selects its records.
class YORVEL_EXPORT TrayNode final : public BKTreeNode {
public:
    TrayNode() = default;
    explicit TrayNode(const QString &title, const std::optional<BKRule> &selectionRule = {},
                      const std::optional<tarnwick::platform::ArchivedImage> &icon = {});

    /// By title, as text.
    tarnwick::platform::Expected<std::weak_ordering, Error>
    compare(const BKTreeNode &other) const override;

    /// A decoded tray is never selected.
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;
    QString className() const override;
    QString description() const override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    std::optional<BKRule> selectionRule() const { return m_selectionRule; }
    void setSelectionRule(const std::optional<BKRule> &rule) { m_selectionRule = rule; }
    std::optional<tarnwick::platform::ArchivedImage> icon() const { return m_icon; }
    bool deletable() const { return m_deletable; }
    void setDeletable(bool deletable) { m_deletable = deletable; }
    bool expandable() const { return m_expandable; }
    void setExpandable(bool expandable) { m_expandable = expandable; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

private:
    QString m_title;
    std::optional<BKRule> m_selectionRule;
    std::optional<tarnwick::platform::ArchivedImage> m_icon;
    bool m_deletable = false;
    bool m_expandable = false;
    bool m_selected = false;
};

/// Adds the tree-node and tray classes, and their writers, to a class table that also has the
/// rule classes. Package members never get them.
YORVEL_EXPORT void addTrayClasses(tarnwick::platform::KeyedClassTable &classes);

} // namespace yorvel
