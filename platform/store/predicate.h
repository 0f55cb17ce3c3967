#pragma once

#include "managedobject.h"
#include "storeerror.h"

#include "../expected.h"
#include "tarnwick_platform_export.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>
#include <type_traits>

namespace tarnwick::platform {

/// The properties a key path names, found by name once for the entities the first evaluation
/// met rather than for every object. A copy starts empty, so that a copied expression whose
/// path is then changed never reads another path's properties; evaluating from several threads
/// at once is safe.
class TARNWICK_PLATFORM_EXPORT ResolvedKeyPath {
public:
    /// Per key of the path: the entity it was read on and the property it named there (null
    /// entity: not resolved).
    using Steps = std::vector<std::pair<const EntityDescription *, const PropertyDescription *>>;

    ResolvedKeyPath() = default;
    ResolvedKeyPath(const ResolvedKeyPath &) {}
    ResolvedKeyPath &operator=(const ResolvedKeyPath &other);
    ~ResolvedKeyPath();

    const Steps *steps() const { return m_steps.load(std::memory_order_acquire); }
    /// Publishes `steps` unless another thread did first; the steps in use either way.
    const Steps *publish(std::unique_ptr<Steps> steps) const;

private:
    mutable std::atomic<const Steps *> m_steps{nullptr};
};

/// One side of a comparison: a constant, or a key path read from the evaluated object (an
/// empty path is SELF) or from a constant object ("%@.tags").
struct TARNWICK_PLATFORM_EXPORT PredicateExpression {
    enum class Kind { Constant, KeyPath };

    Kind kind = Kind::Constant;
    QVariant constant;
    /// The key path starts at `constant` instead of the evaluated object.
    bool constantBase = false;
    QStringList path;
    ResolvedKeyPath resolved;

    bool isSelf() const { return kind == Kind::KeyPath && !constantBase && path.isEmpty(); }
    static PredicateExpression value(const QVariant &constant);
    static PredicateExpression keyPath(const QString &path);
    static PredicateExpression self();
};

/// A condition on objects (or plain values), read from a format string or built from parts.
/// Evaluated in memory here and translated to SQL by fetches, with the same result either way.
class TARNWICK_PLATFORM_EXPORT Predicate {
public:
    enum class Type { True, False, Comparison, And, Or, Not };
    enum class Operator {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Contains,
        BeginsWith,
        EndsWith,
        Matches,
        In,
    };
    /// ANY, ALL and NONE before a key path through a to-many.
    enum class Modifier { Direct, Any, All, None };
    enum Option { CaseInsensitive = 1, DiacriticInsensitive = 2 };

    struct Node;

    /// The predicate that always holds.
    Predicate();

    /// Reads a format string: comparisons, CONTAINS, BEGINSWITH, ENDSWITH, MATCHES, IN with
    /// `[c]`, `[d]`, `[cd]`; AND/&&, OR/||, NOT/!; key paths, SELF, nil, true/YES, false/NO,
    /// numbers, quoted texts; `%@` takes the next argument as a value, `%K` as a key path and
    /// `%d` as an integer. Arguments are never read as format text. Objects are passed as
    /// `QVariant::fromValue<ManagedObject *>(…)` (`format()` converts subclass pointers itself);
    /// lists as QVariantList, QStringList or QList<ManagedObject *>.
    static Expected<Predicate, StoreError> parse(const QString &format,
                                                 const QVariantList &arguments = {});
    /// `parse()` for format strings written in code; a mistake gives the false predicate.
    template<typename... Arguments>
    static Predicate format(const QString &text, const Arguments &...arguments)
    {
        return parseOrFalse(text, QVariantList{argument(arguments)...});
    }

    static Predicate truePredicate();
    static Predicate falsePredicate();
    /// n-ary; with no parts AND holds and OR does not.
    static Predicate andPredicate(const QList<Predicate> &parts);
    static Predicate orPredicate(const QList<Predicate> &parts);
    static Predicate notPredicate(const Predicate &part);
    static Predicate comparison(const PredicateExpression &left, Operator op,
                                const PredicateExpression &right, int options = 0,
                                Modifier modifier = Modifier::Direct);

    bool evaluate(const ManagedObject *object) const;
    /// Evaluates with SELF standing for a plain value ("SELF matches[c] %@" on a text).
    bool evaluateWith(const QVariant &self) const;

    Type type() const;
    const Node &node() const { return *m_node; }

    /// Structural: the same tree, constants equal (objects by identity), parts in order.
    friend TARNWICK_PLATFORM_EXPORT bool operator==(const Predicate &left, const Predicate &right);

    template<typename T>
    static QVariant argument(const T &value)
    {
        if constexpr (std::is_pointer_v<T> &&
                      std::is_base_of_v<ManagedObject, std::remove_pointer_t<T>>) {
            return QVariant::fromValue(static_cast<ManagedObject *>(
                const_cast<std::remove_const_t<std::remove_pointer_t<T>> *>(value)));
        } else if constexpr (std::is_same_v<T, QVariant>) {
            return value;
        } else if constexpr (std::is_convertible_v<T, QString>) {
            return QVariant(QString(value));
        } else {
            return QVariant::fromValue(value);
        }
    }

private:
    explicit Predicate(std::shared_ptr<const Node> node);
    static Predicate parseOrFalse(const QString &format, const QVariantList &arguments);

    std::shared_ptr<const Node> m_node;
};

struct Predicate::Node {
    Type type = Type::True;
    Operator op = Operator::Equal;
    Modifier modifier = Modifier::Direct;
    int options = 0;
    PredicateExpression left;
    PredicateExpression right;
    /// MATCHES against a constant pattern, compiled once.
    QRegularExpression pattern;
    /// A constant text on the right, folded once for `[c]`/`[d]`.
    QString foldedRight;
    /// An attribute of the object (a path of one key) compared by order or equality with a
    /// constant flag, number, date or decimal: then a value of the constant's kind is compared
    /// in place, without the general reading of both sides.
    bool attributeAgainstPlainConstant = false;
    QList<Predicate> children;
};

} // namespace tarnwick::platform
