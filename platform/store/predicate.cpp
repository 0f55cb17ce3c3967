/*
 * Builds condition trees, evaluates them on a managed object or a plain value, and compares them.
 * The factories do the work that depends on constants alone (folding text, compiling a pattern,
 * flagging plain comparisons) while a node is still writable; afterwards it is held as const.
 * Evaluation descends through AND, OR and NOT to the comparisons, which read both sides and
 * compare them. All it changes in a tree is a key path's resolved steps, published atomically by
 * the first complete walk to spare later ones the look-ups by name. Shortcuts that give no answer
 * leave the decision to the general rules, with which they must agree.
 */
#include "predicate.h"

#include "keypath.h"
#include "predicateparser.h"
#include "storevalue.h"

#include "../decimal.h"

#include <QDateTime>
#include <QDebug>
#include <QVarLengthArray>

#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace sv = storevalue;

// The other path's steps are not taken over, as both objects would then delete the same list. This
// one starts unresolved and is filled by the next evaluation that meets every key as a property.
// The old steps are deleted at once, so no evaluation may be reading them during an assignment.
ResolvedKeyPath &ResolvedKeyPath::operator=(const ResolvedKeyPath &other)
{
    if (this != &other)
        delete m_steps.exchange(nullptr, std::memory_order_acq_rel);
    return *this;
}

ResolvedKeyPath::~ResolvedKeyPath()
{
    delete m_steps.load(std::memory_order_acquire);
}

// Installs the steps without a lock, unless another thread was faster. The winner's list passes
// from the unique_ptr to the atomic pointer; a loser's list dies with its unique_ptr, and the
// caller gets the list already there, which the failed exchange wrote into `expected`. Either way
// the result stays valid until this object is assigned to or destroyed.
const ResolvedKeyPath::Steps *ResolvedKeyPath::publish(std::unique_ptr<Steps> steps) const
{
    const Steps *expected = nullptr;
    if (m_steps.compare_exchange_strong(expected, steps.get(), std::memory_order_acq_rel))
        return steps.release();
    return expected;
}

// A list constant is stored as a QVariantList whatever container it came in; other values are kept
// as given.
PredicateExpression PredicateExpression::value(const QVariant &constant)
{
    PredicateExpression expression;
    expression.kind = Kind::Constant;
    expression.constant = sv::isList(constant) ? QVariant(sv::toList(constant)) : constant;
    return expression;
}

PredicateExpression PredicateExpression::keyPath(const QString &path)
{
    PredicateExpression expression;
    expression.kind = Kind::KeyPath;
    expression.path = path.split(u'.');
    return expression;
}

// Leaves the path empty, which `evaluateExpression` reads as the subject itself.
PredicateExpression PredicateExpression::self()
{
    PredicateExpression expression;
    expression.kind = Kind::KeyPath;
    return expression;
}

namespace {

/// What the predicate is evaluated on: an object, or a plain value. The object's QVariant is
/// made only when an expression needs it (SELF, or a path that leaves the object walk).
struct Subject {
    // Not owned. Null for a plain value, whose paths are then walked value by value.
    const ManagedObject *object;
    // Not owned; set by `evaluateWith` alone. It wins over `object` in `value()`, so that SELF is
    // the caller's own variant even when that holds an object.
    const QVariant *given;
    // Filled by the first `value()` call that needs it and shared by all nodes of the same
    // evaluation. It is written through a const Subject without a lock, so a Subject must stay on
    // one thread.
    mutable std::optional<QVariant> made;

    const QVariant &value() const
    {
        if (given)
            return *given;
        // The cast gives the variant the non-const pointer type, which is the type the object is
        // later read back as.
        if (!made)
            made = QVariant::fromValue(const_cast<ManagedObject *>(object));
        return *made;
    }
};

/// The values an expression is read into when it cannot be read in place; made only when
/// needed, so that the usual comparison neither builds nor destroys one.
using Holder = std::optional<QVariant>;

// One shared invalid variant, so that nil can be returned by reference without filling a holder.
const QVariant &nothing()
{
    static const QVariant none;
    return none;
}

// The reference is good only while the holder lives and is not filled again.
const QVariant &held(Holder &holder, QVariant value)
{
    holder = std::move(value);
    return *holder;
}

/// Follows the keys from `start` on through values: lists, computed keys, constants.
const QVariant &walkValues(const QStringList &path, qsizetype start, QVariant current,
                           Holder &holder)
{
    return held(holder,
                keypath::valueForKeys(std::move(current), path, start, keypath::Missing::Kept));
}

/// Whether only the presence of the value matters (a comparison with nil): then a to-one's
/// target is not wrapped.
enum class Reading { Value, Presence };

/// The value of the last key of a path, on the object the keys before it led to.
const QVariant &lastValue(const ManagedObject &object, const PropertyDescription &property,
                          Holder &holder, Reading reading)
{
    if (property.isAttribute())
        return held(holder, object.attributeValue(property));
    // The shared `true` merely stands for some target, so a caller that asks for `Presence` may
    // look at `isValid()` and at nothing else.
    if (property.isToOne() && reading == Reading::Presence) {
        static const QVariant present(true);
        return object.object(property) ? present : nothing();
    }
    return held(holder, object.value(property));
}

/// The expression's value for `self`: read in place where it is a constant (copying a QVariant
/// per object and node adds up), otherwise made in `holder`.
const QVariant &evaluateExpression(const PredicateExpression &expression, const Subject &self,
                                   Holder &holder, Reading reading = Reading::Value)
{
    if (expression.kind == PredicateExpression::Kind::Constant)
        return expression.constant;
    const QStringList &path = expression.path;
    // No keys to follow: the result is the bare constant when the path has a constant base,
    // otherwise the subject.
    if (path.isEmpty())
        return expression.constantBase ? expression.constant : self.value();
    // Null means there is no object to start from: the subject is a plain value, or the constant
    // base holds no object. The walk then goes through values from the first key on.
    const ManagedObject *object =
        expression.constantBase
            ? (sv::isObject(expression.constant) ? expression.constant.value<ManagedObject *>()
                                                 : nullptr)
            : self.object;
    if (!object)
        return walkValues(path, 0, expression.constantBase ? expression.constant : self.value(),
                          holder);
    // Through to-ones object by object: the common case, without wrapping each step. Each key's
    // property is looked up by name only on entities the first evaluation did not meet; the
    // properties are kept once every key of the path was met as one.
    const ResolvedKeyPath::Steps *steps = expression.resolved.steps();
    // Shared by both loops: the second goes on with the key and the object at which the first
    // stopped. For `a.b.c` with an object of an unexpected entity behind `a`, the first loop
    // leaves with i = 1 and the second reads `b` from that object.
    qsizetype i = 0;
    if (steps) {
        // The usual case, every key a property of the entity it was first met on: no look-up
        // and nothing to record.
        for (; i < path.size(); ++i) {
            const auto &[resolvedEntity, property] = (*steps)[std::size_t(i)];
            // Entities are told apart by address. The recorded property belongs to the recorded
            // entity, so it must not be used on an object of another one.
            if (resolvedEntity != &object->entity())
                break;
            if (i == path.size() - 1)
                return lastValue(*object, *property, holder, reading);
            // An attribute or a to-many in mid-path gives no single object to go on from; the loop
            // below reads it as a value.
            if (!property->isToOne())
                break;
            object = object->object(*property);
            // A nil to-one makes the whole path nil, whatever keys follow.
            if (!object)
                return nothing();
        }
    }
    // One record per key met as a property, in key order. A key that is none adds nothing, so the
    // count falls short and nothing is published; `(*steps)[i]` can therefore be relied on to
    // describe `path[i]`. With `a.b` and a nil `a`, one record of two is found and a later
    // evaluation tries again.
    QVarLengthArray<ResolvedKeyPath::Steps::value_type, 4> found;
    const auto publish = [&] {
        if (!steps && found.size() == path.size())
            expression.resolved.publish(
                std::make_unique<ResolvedKeyPath::Steps>(found.cbegin(), found.cend()));
    };
    for (; i < path.size(); ++i) {
        const EntityDescription *entity = &object->entity();
        const PropertyDescription *property = nullptr;
        // Published steps are not replaced by later walks. A key met on another entity than the
        // recorded one leaves `property` null and is read by name through the object below.
        if (steps) {
            const auto &[resolvedEntity, resolvedProperty] = (*steps)[std::size_t(i)];
            if (resolvedEntity == entity)
                property = resolvedProperty;
        } else if ((property = entity->property(path.at(i)))) {
            found.append({entity, property});
        }
        const bool last = i == path.size() - 1;
        if (property && last) {
            publish();
            return lastValue(*object, *property, holder, reading);
        }
        if (property && property->isToOne()) {
            object = object->object(*property);
            if (!object) {
                publish();
                return nothing();
            }
            continue;
        }
        // Reached by a to-many, by the last key when it has no property at hand, and by a mid-path
        // key that is not a known to-one.
        QVariant next = property ? object->value(*property) : object->value(path.at(i));
        if (last) {
            publish();
            return held(holder, std::move(next));
        }
        // A plain value or a list has no entity to ask, so the remaining keys are followed through
        // values. An object lets the walk go on as after a to-one.
        if (!sv::isObject(next)) {
            publish();
            return walkValues(path, i + 1, std::move(next), holder);
        }
        object = next.value<ManagedObject *>();
        if (!object) {
            publish();
            return nothing();
        }
    }
    publish();
    return nothing();
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

/// The text a value holds, read in place; only for values `isText()` holds for.
const QString &textOf(const QVariant &value)
{
    return *static_cast<const QString *>(value.constData());
}

// Options count only between two texts; a text against a number, say, is compared as if there were
// none.
bool equalWithOptions(const QVariant &left, const QVariant &right, int options)
{
    if (options != 0 && isText(left) && isText(right))
        return sv::textOperation(sv::TextOperation::Equal, options, textOf(left), textOf(right));
    return sv::valuesEqual(left, right);
}

// Elements are compared one by one under the node's options, up to the first match; an empty list
// has no member.
bool membership(const QVariantList &list, const QVariant &value, int options)
{
    for (const QVariant &element : list) {
        if (equalWithOptions(element, value, options))
            return true;
    }
    return false;
}

// A text operation against the node's constant, folded once when the predicate was made.
std::optional<bool> againstFoldedConstant(const Predicate::Node &node, const QVariant &left)
{
    // `comparison()` folds only a text constant, and only when options are set. Comparisons with a
    // modifier go the general way, which folds nothing in advance.
    if (node.foldedRight.isNull() || node.modifier != Predicate::Modifier::Direct)
        return std::nullopt;
    using Op = Predicate::Operator;
    std::optional<sv::TextOperation> operation;
    switch (node.op) {
    case Op::Equal:
        operation = sv::TextOperation::Equal;
        break;
    case Op::Contains:
        operation = sv::TextOperation::Contains;
        break;
    case Op::BeginsWith:
        operation = sv::TextOperation::BeginsWith;
        break;
    case Op::EndsWith:
        operation = sv::TextOperation::EndsWith;
        break;
    default:
        return std::nullopt;
    }
    // CONTAINS with a list on the left ends here and must go on to the membership test in
    // `compareDirect`.
    if (!isText(left))
        return std::nullopt;
    return sv::textOperationOnFoldedRight(*operation, node.options, textOf(left), node.foldedRight);
}

// Needs nothing of T but `<`: two values are equal when neither is less. For 3 <= 3 it asks
// whether 3 < 3, gets false and returns true.
template<typename T>
bool holdsOrder(Predicate::Operator op, const T &left, const T &right)
{
    using Op = Predicate::Operator;
    switch (op) {
    case Op::Equal:
        return !(left < right) && !(right < left);
    case Op::NotEqual:
        return left < right || right < left;
    case Op::Less:
        return left < right;
    case Op::LessOrEqual:
        return !(right < left);
    case Op::Greater:
        return right < left;
    case Op::GreaterOrEqual:
        return !(left < right);
    default:
        break;
    }
    return false;
}

/// Equality and order of two values of one plain kind (flags, integers, dates, decimals), read
/// in place, as the general rules below decide them; no value for everything else.
std::optional<bool> comparePlain(Predicate::Operator op, const QVariant &left,
                                 const QVariant &right)
{
    using Op = Predicate::Operator;
    if (op != Op::Equal && op != Op::NotEqual && op != Op::Less && op != Op::LessOrEqual &&
        op != Op::Greater && op != Op::GreaterOrEqual)
        return std::nullopt;
    const QMetaType type = left.metaType();
    // Equal types are what makes the casts below valid, since each side is read as the same T. An
    // int against a 64-bit integer gets no answer here and is left to `compareValues` or
    // `valuesEqual`.
    if (type != right.metaType())
        return std::nullopt;
    const auto in = [&](auto sample) {
        using T = decltype(sample);
        return holdsOrder(op, *static_cast<const T *>(left.constData()),
                          *static_cast<const T *>(right.constData()));
    };
    switch (type.id()) {
    case QMetaType::Bool:
        return in(bool());
    case QMetaType::Int:
        return in(int());
    case QMetaType::LongLong:
        return in(qlonglong());
    // Dates are compared as instants, in milliseconds: the same moment given in two time zones is
    // equal.
    case QMetaType::QDateTime:
        return holdsOrder(op, static_cast<const QDateTime *>(left.constData())->toMSecsSinceEpoch(),
                          static_cast<const QDateTime *>(right.constData())->toMSecsSinceEpoch());
    default:
        if (type == QMetaType::fromType<Decimal>())
            return in(Decimal());
        return std::nullopt;
    }
}

// Tries the two shortcuts first, then the rules for mixed and other kinds. With a modifier it is
// called once per list element, with the element as `left`.
bool compareDirect(const Predicate::Node &node, const QVariant &left, const QVariant &right)
{
    using Op = Predicate::Operator;
    const int options = node.options;
    if (const auto plain = comparePlain(node.op, left, right))
        return *plain;
    if (const auto folded = againstFoldedConstant(node, left))
        return *folded;
    switch (node.op) {
    case Op::Equal:
        return equalWithOptions(left, right, options);
    case Op::NotEqual:
        return !equalWithOptions(left, right, options);
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
        // Nil has no order, so all four operators are false for it. The negation of one is
        // therefore not its opposite: for a nil `x`, `x >= 5` is false while NOT `x < 5` is true.
        if (!left.isValid() || !right.isValid())
            return false;
        std::optional<int> order;
        if (isText(left) && isText(right))
            order = sv::compareCodePoints(sv::foldText(textOf(left), options),
                                          sv::foldText(textOf(right), options));
        else
            order = sv::compareValues(left, right);
        // Values of kinds that cannot be ordered make every order operator false, just as nil
        // does.
        if (!order)
            return false;
        if (node.op == Op::Less)
            return *order < 0;
        if (node.op == Op::LessOrEqual)
            return *order <= 0;
        if (node.op == Op::Greater)
            return *order > 0;
        return *order >= 0;
    }
    case Op::Contains:
        if (sv::isList(left))
            return membership(sv::toList(left), right, options);
        if (isText(left) && isText(right))
            return sv::textOperation(sv::TextOperation::Contains, options, textOf(left),
                                     textOf(right));
        return false;
    // CONTAINS with the sides swapped: the right side is the list or the longer text, so "bc" IN
    // "abcd" holds.
    case Op::In:
        if (sv::isList(right))
            return membership(sv::toList(right), left, options);
        if (isText(left) && isText(right))
            return sv::textOperation(sv::TextOperation::Contains, options, textOf(right),
                                     textOf(left));
        return false;
    case Op::BeginsWith:
        return isText(left) && isText(right) &&
               sv::textOperation(sv::TextOperation::BeginsWith, options, textOf(left),
                                 textOf(right));
    case Op::EndsWith:
        return isText(left) && isText(right) &&
               sv::textOperation(sv::TextOperation::EndsWith, options, textOf(left), textOf(right));
    case Op::Matches:
        if (!isText(left) || !isText(right))
            return false;
        // A constant pattern was compiled by `comparison()`; one read from a key path can differ
        // per subject and is compiled at each evaluation.
        if (node.right.kind == PredicateExpression::Kind::Constant)
            return sv::matchesPattern(node.pattern, options, textOf(left));
        return sv::matchesPattern(sv::compilePattern(textOf(right), options), options,
                                  textOf(left));
    }
    return false;
}

bool evaluateNode(const Predicate::Node &node, const Subject &self);

/// A comparison read the general way; kept out of line so that the walk through AND, OR and NOT
/// and the in-place comparison below stay light.
Q_NEVER_INLINE bool evaluateComparison(const Predicate::Node &node, const Subject &self);

/// A comparison: of an attribute with a plain constant in place when the attribute's value is of
/// the constant's kind (what the general reading gives for it), otherwise the general way.
inline bool evaluateComparisonNode(const Predicate::Node &node, const Subject &self)
{
    if (node.attributeAgainstPlainConstant && self.object) {
        // There are no steps before the first complete walk. The general way makes and publishes
        // them, so this shortcut begins to work with a later evaluation. The flag is set only for
        // paths of one key, hence `front()` is the whole path.
        if (const ResolvedKeyPath::Steps *steps = node.left.resolved.steps()) {
            const auto &[entity, property] = steps->front();
            if (entity == &self.object->entity() && property->isAttribute()) {
                // A nil attribute, or one of another kind than the constant, gets no answer and is
                // read again the general way.
                if (const auto plain = comparePlain(node.op, self.object->attributeValue(*property),
                                                    node.right.constant))
                    return *plain;
            }
        }
    }
    return evaluateComparison(node, self);
}

// Sends a comparison straight to its inline shortcut; only nested AND, OR, NOT and constants
// recurse.
inline bool evaluateChild(const Predicate &child, const Subject &self)
{
    const Predicate::Node &node = child.node();
    return node.type == Predicate::Type::Comparison ? evaluateComparisonNode(node, self)
                                                    : evaluateNode(node, self);
}

bool evaluateNode(const Predicate::Node &node, const Subject &self)
{
    switch (node.type) {
    case Predicate::Type::True:
        return true;
    case Predicate::Type::False:
        return false;
    // Children are tried in order and the first false one ends the walk; with no children the
    // result is true.
    case Predicate::Type::And:
        for (const Predicate &child : node.children) {
            if (!evaluateChild(child, self))
                return false;
        }
        return true;
    // Stops at the first child that holds; with no children the result is false.
    case Predicate::Type::Or:
        for (const Predicate &child : node.children) {
            if (evaluateChild(child, self))
                return true;
        }
        return false;
    // Relies on exactly one child being there, as `notPredicate` provides.
    case Predicate::Type::Not:
        return !evaluateChild(node.children.first(), self);
    case Predicate::Type::Comparison:
        break;
    }
    return evaluateComparisonNode(node, self);
}

bool evaluateComparison(const Predicate::Node &node, const Subject &self)
{
    // Against nil only presence matters: equality with nil holds for nil alone, whatever the
    // options.
    const bool nilTest =
        node.modifier == Predicate::Modifier::Direct &&
        node.right.kind == PredicateExpression::Kind::Constant && !node.right.constant.isValid() &&
        (node.op == Predicate::Operator::Equal || node.op == Predicate::Operator::NotEqual);
    // Two holders, because `left` may refer into its own while the right side is being read.
    Holder leftHolder;
    Holder rightHolder;
    const QVariant &left = evaluateExpression(node.left, self, leftHolder,
                                              nilTest ? Reading::Presence : Reading::Value);
    // For `x == nil` the operator test is false, so the result is true when `left` is invalid; for
    // `x != nil` it is true when `left` is valid. The right side need not be read.
    if (nilTest)
        return left.isValid() == (node.op == Predicate::Operator::NotEqual);
    const QVariant &right = evaluateExpression(node.right, self, rightHolder);
    if (node.modifier == Predicate::Modifier::Direct)
        return compareDirect(node, left, right);
    // A modifier needs a list to range over. Without one the comparison fails for each modifier,
    // `None` included.
    if (!sv::isList(left))
        return false;
    const QVariantList elements = sv::toList(left);
    // For the elements 1 and 5 against `> 3`: `Any` is true at 5, `All` is false at 1, and `None`
    // is false at 5.
    for (const QVariant &element : elements) {
        const bool holds = compareDirect(node, element, right);
        if (node.modifier == Predicate::Modifier::Any && holds)
            return true;
        if (node.modifier == Predicate::Modifier::All && !holds)
            return false;
        if (node.modifier == Predicate::Modifier::None && holds)
            return false;
    }
    // No element decided the matter: `Any` found none that holds, while `All` and `None` met no
    // exception. An empty list thus gives false for `Any` and true for the other two.
    return node.modifier != Predicate::Modifier::Any;
}

// The resolved steps are left out, as they are a cache that depends on what was evaluated and not
// on what the expression says.
bool expressionsEqual(const PredicateExpression &left, const PredicateExpression &right)
{
    if (left.kind != right.kind || left.constantBase != right.constantBase ||
        left.path != right.path)
        return false;
    // A path from the subject does not use its constant, so that must not tell two such paths
    // apart.
    if (left.kind == PredicateExpression::Kind::KeyPath && !left.constantBase)
        return true;
    // Two valid constants of different types differ unless both are numbers: an int 3 and a 64-bit
    // 3 still reach `valuesEqual`, a text and a number do not.
    if (left.constant.isValid() && right.constant.isValid() &&
        left.constant.metaType() != right.constant.metaType() &&
        !(sv::isNumber(left.constant) && sv::isNumber(right.constant)))
        return false;
    return sv::valuesEqual(left.constant, right.constant);
}

// Compares structure, not meaning: `a AND b` differs from `b AND a`, though both hold for the same
// objects. Pattern, folded text and the plain-constant flag are not compared, because
// `comparison()` derives them from the fields that are.
bool nodesEqual(const Predicate::Node &left, const Predicate::Node &right)
{
    // Predicates sharing one node are equal without a walk through the tree.
    if (&left == &right)
        return true;
    if (left.type != right.type)
        return false;
    switch (left.type) {
    case Predicate::Type::True:
    case Predicate::Type::False:
        return true;
    case Predicate::Type::And:
    case Predicate::Type::Or:
    case Predicate::Type::Not:
        if (left.children.size() != right.children.size())
            return false;
        for (qsizetype i = 0; i < left.children.size(); ++i) {
            if (!nodesEqual(left.children.at(i).node(), right.children.at(i).node()))
                return false;
        }
        return true;
    case Predicate::Type::Comparison:
        return left.op == right.op && left.modifier == right.modifier &&
               left.options == right.options && expressionsEqual(left.left, right.left) &&
               expressionsEqual(left.right, right.right);
    }
    return false;
}

std::shared_ptr<const Predicate::Node> constantNode(Predicate::Type type)
{
    auto node = std::make_shared<Predicate::Node>();
    node->type = type;
    return node;
}

} // namespace

// A default-made predicate holds for everything.
Predicate::Predicate()
    : m_node(constantNode(Type::True))
{}

// The node must not be null: evaluation, `type()` and comparison dereference it unchecked.
Predicate::Predicate(std::shared_ptr<const Node> node)
    : m_node(std::move(node))
{}

Expected<Predicate, StoreError> Predicate::parse(const QString &format,
                                                 const QVariantList &arguments)
{
    return predicateparser::parse(format, arguments);
}

// A format that cannot be parsed is logged and then matches nothing. Negated by `notPredicate`,
// such a predicate matches everything, so callers that must notice the failure need `parse`.
Predicate Predicate::parseOrFalse(const QString &format, const QVariantList &arguments)
{
    auto parsed = parse(format, arguments);
    if (!parsed) {
        qWarning() << "Predicate format not understood:" << parsed.error().detail;
        return falsePredicate();
    }
    return *parsed;
}

Predicate Predicate::truePredicate()
{
    return Predicate(constantNode(Type::True));
}

Predicate Predicate::falsePredicate()
{
    return Predicate(constantNode(Type::False));
}

// The parts are kept as given, neither flattened nor reduced; an empty list makes a predicate that
// always holds.
Predicate Predicate::andPredicate(const QList<Predicate> &parts)
{
    auto node = std::make_shared<Node>();
    node->type = Type::And;
    node->children = parts;
    return Predicate(std::move(node));
}

// Unlike an AND, an empty list makes a predicate that never holds.
Predicate Predicate::orPredicate(const QList<Predicate> &parts)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Or;
    node->children = parts;
    return Predicate(std::move(node));
}

Predicate Predicate::notPredicate(const Predicate &part)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Not;
    node->children = {part};
    return Predicate(std::move(node));
}

// Prepares here what would otherwise be redone for every object. Whatever is derived must be set
// before the node is handed to the Predicate, which holds it as const.
Predicate Predicate::comparison(const PredicateExpression &left, Operator op,
                                const PredicateExpression &right, int options, Modifier modifier)
{
    auto node = std::make_shared<Node>();
    node->type = Type::Comparison;
    node->op = op;
    node->options = options;
    node->modifier = modifier;
    node->left = left;
    node->right = right;
    if (op == Operator::Matches && right.kind == PredicateExpression::Kind::Constant)
        node->pattern = sv::compilePattern(right.constant.toString(), options);
    // Only a text constant under options is folded; otherwise `foldedRight` stays null, which
    // tells `againstFoldedConstant` to stand aside.
    if (options != 0 && right.kind == PredicateExpression::Kind::Constant &&
        right.constant.metaType().id() == QMetaType::QString)
        node->foldedRight = sv::foldText(right.constant.toString(), options);
    // These are the kinds `comparePlain` can decide. One listed here but not there would still
    // compare correctly, but its attribute would be read twice each time.
    const auto isPlain = [](const QVariant &value) {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::QDateTime:
            return true;
        default:
            return value.metaType() == QMetaType::fromType<Decimal>();
        }
    };
    // Each condition backs something `evaluateComparisonNode` takes for granted: no list to range
    // over, an operator `comparePlain` knows, a path that starts at the subject and has a single
    // key, and a constant it can read in place.
    node->attributeAgainstPlainConstant =
        modifier == Modifier::Direct &&
        (op == Operator::Equal || op == Operator::NotEqual || op == Operator::Less ||
         op == Operator::LessOrEqual || op == Operator::Greater ||
         op == Operator::GreaterOrEqual) &&
        left.kind == PredicateExpression::Kind::KeyPath && !left.constantBase &&
        left.path.size() == 1 && right.kind == PredicateExpression::Kind::Constant &&
        isPlain(right.constant);
    return Predicate(std::move(node));
}

bool Predicate::evaluate(const ManagedObject *object) const
{
    return evaluateNode(*m_node, Subject{object, nullptr, std::nullopt});
}

// An object inside the variant is also handed over as such, so that key paths take the walk over
// resolved properties. The subject keeps a pointer to `self`, which only has to last for this
// call.
bool Predicate::evaluateWith(const QVariant &self) const
{
    return evaluateNode(
        *m_node,
        Subject{sv::isObject(self) ? self.value<ManagedObject *>() : nullptr, &self, std::nullopt});
}

Predicate::Type Predicate::type() const
{
    return m_node->type;
}

bool operator==(const Predicate &left, const Predicate &right)
{
    return nodesEqual(*left.m_node, *right.m_node);
}

} // namespace tarnwick::platform
