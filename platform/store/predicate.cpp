#include "predicate.h"

#include "predicateparser.h"
#include "storevalue.h"

#include <QDebug>
#include <QVarLengthArray>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace sv = storevalue;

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

const ResolvedKeyPath::Steps *ResolvedKeyPath::publish(std::unique_ptr<Steps> steps) const
{
    const Steps *expected = nullptr;
    if (m_steps.compare_exchange_strong(expected, steps.get(), std::memory_order_acq_rel))
        return steps.release();
    return expected;
}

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

PredicateExpression PredicateExpression::self()
{
    PredicateExpression expression;
    expression.kind = Kind::KeyPath;
    return expression;
}

namespace {

QVariant keyValue(const QVariant &base, const QString &key)
{
    if (sv::isObject(base)) {
        const ManagedObject *object = base.value<ManagedObject *>();
        return object ? object->value(key) : QVariant();
    }
    if (sv::isList(base)) {
        const QVariantList list = sv::toList(base);
        if (key == u"@count")
            return QVariant(qlonglong(list.size()));
        QVariantList mapped;
        for (const QVariant &element : list) {
            const QVariant value = keyValue(element, key);
            if (sv::isList(value))
                mapped += sv::toList(value);
            else
                mapped.append(value);
        }
        return mapped;
    }
    return {};
}

/// What the predicate is evaluated on: a value, and the object it holds, if any.
struct Subject {
    const QVariant &value;
    const ManagedObject *object;
};

QVariant evaluateExpression(const PredicateExpression &expression, const Subject &self)
{
    if (expression.kind == PredicateExpression::Kind::Constant)
        return expression.constant;
    const QStringList &path = expression.path;
    const QVariant &base = expression.constantBase ? expression.constant : self.value;
    if (path.isEmpty())
        return base;
    const ManagedObject *object =
        expression.constantBase ? (sv::isObject(base) ? base.value<ManagedObject *>() : nullptr)
                                : self.object;
    qsizetype i = 0;
    QVariant current;
    if (object) {
        // Through to-ones object by object: the common case, without wrapping each step. Each
        // key's property is looked up by name only on entities the first evaluation did not
        // meet.
        const ResolvedKeyPath::Steps *steps = expression.resolved.steps();
        QVarLengthArray<ResolvedKeyPath::Steps::value_type, 4> found;
        const auto valueAt = [&](qsizetype step) {
            const EntityDescription *entity = &object->entity();
            if (steps) {
                const auto &[resolvedEntity, property] = (*steps)[std::size_t(step)];
                if (resolvedEntity == entity)
                    return object->value(*property);
            } else if (const PropertyDescription *property = entity->property(path.at(step))) {
                found.append({entity, property});
                return object->value(*property);
            }
            return object->value(path.at(step));
        };
        // Kept once every key of the path was met as a property.
        const auto publish = [&] {
            if (!steps && found.size() == path.size())
                expression.resolved.publish(
                    std::make_unique<ResolvedKeyPath::Steps>(found.cbegin(), found.cend()));
        };
        for (; i < path.size(); ++i) {
            QVariant next = valueAt(i);
            if (i == path.size() - 1) {
                publish();
                return next;
            }
            if (i == path.size() - 1)
                return next;
            if (!sv::isObject(next)) {
                current = std::move(next);
                ++i;
                break;
            }
            object = next.value<ManagedObject *>();
            if (!object) {
                publish();
                return {};
            }
        }
        publish();
    } else {
        current = base;
    }
    for (; i < path.size(); ++i) {
        if (!current.isValid())
            return {};
        current = keyValue(current, path.at(i));
    }
    return current;
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

bool equalWithOptions(const QVariant &left, const QVariant &right, int options)
{
    if (options != 0 && isText(left) && isText(right))
        return sv::textOperation(sv::TextOperation::Equal, options, left.toString(),
                                 right.toString());
    return sv::valuesEqual(left, right);
}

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
    if (!isText(left))
        return std::nullopt;
    return sv::textOperationOnFoldedRight(*operation, node.options, left.toString(),
                                          node.foldedRight);
}

bool compareDirect(const Predicate::Node &node, const QVariant &left, const QVariant &right)
{
    using Op = Predicate::Operator;
    const int options = node.options;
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
        if (!left.isValid() || !right.isValid())
            return false;
        std::optional<int> order;
        if (isText(left) && isText(right))
            order = sv::compareCodePoints(sv::foldText(left.toString(), options),
                                          sv::foldText(right.toString(), options));
        else
            order = sv::compareValues(left, right);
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
            return sv::textOperation(sv::TextOperation::Contains, options, left.toString(),
                                     right.toString());
        return false;
    case Op::In:
        if (sv::isList(right))
            return membership(sv::toList(right), left, options);
        if (isText(left) && isText(right))
            return sv::textOperation(sv::TextOperation::Contains, options, right.toString(),
                                     left.toString());
        return false;
    case Op::BeginsWith:
        return isText(left) && isText(right) &&
               sv::textOperation(sv::TextOperation::BeginsWith, options, left.toString(),
                                 right.toString());
    case Op::EndsWith:
        return isText(left) && isText(right) &&
               sv::textOperation(sv::TextOperation::EndsWith, options, left.toString(),
                                 right.toString());
    case Op::Matches:
        if (!isText(left) || !isText(right))
            return false;
        if (node.right.kind == PredicateExpression::Kind::Constant)
            return sv::matchesPattern(node.pattern, options, left.toString());
        return sv::matchesPattern(sv::compilePattern(right.toString(), options), options,
                                  left.toString());
    }
    return false;
}

bool evaluateNode(const Predicate::Node &node, const Subject &self)
{
    switch (node.type) {
    case Predicate::Type::True:
        return true;
    case Predicate::Type::False:
        return false;
    case Predicate::Type::And:
        for (const Predicate &child : node.children) {
            if (!evaluateNode(child.node(), self))
                return false;
        }
        return true;
    case Predicate::Type::Or:
        for (const Predicate &child : node.children) {
            if (evaluateNode(child.node(), self))
                return true;
        }
        return false;
    case Predicate::Type::Not:
        return !evaluateNode(node.children.first().node(), self);
    case Predicate::Type::Comparison:
        break;
    }
    const QVariant left = evaluateExpression(node.left, self);
    // Constants are read in place: copying a QVariant per object and node adds up.
    QVariant evaluatedRight;
    if (node.right.kind != PredicateExpression::Kind::Constant)
        evaluatedRight = evaluateExpression(node.right, self);
    const QVariant &right = node.right.kind == PredicateExpression::Kind::Constant
                                ? node.right.constant
                                : evaluatedRight;
    if (node.modifier == Predicate::Modifier::Direct)
        return compareDirect(node, left, right);
    if (!sv::isList(left))
        return false;
    const QVariantList elements = sv::toList(left);
    for (const QVariant &element : elements) {
        const bool holds = compareDirect(node, element, right);
        if (node.modifier == Predicate::Modifier::Any && holds)
            return true;
        if (node.modifier == Predicate::Modifier::All && !holds)
            return false;
        if (node.modifier == Predicate::Modifier::None && holds)
            return false;
    }
    return node.modifier != Predicate::Modifier::Any;
}

bool expressionsEqual(const PredicateExpression &left, const PredicateExpression &right)
{
    if (left.kind != right.kind || left.constantBase != right.constantBase ||
        left.path != right.path)
        return false;
    if (left.kind == PredicateExpression::Kind::KeyPath && !left.constantBase)
        return true;
    if (left.constant.isValid() && right.constant.isValid() &&
        left.constant.metaType() != right.constant.metaType() &&
        !(sv::isNumber(left.constant) && sv::isNumber(right.constant)))
        return false;
    return sv::valuesEqual(left.constant, right.constant);
}

bool nodesEqual(const Predicate::Node &left, const Predicate::Node &right)
{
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

Predicate::Predicate()
    : m_node(constantNode(Type::True))
{}

Predicate::Predicate(std::shared_ptr<const Node> node)
    : m_node(std::move(node))
{}

Expected<Predicate, StoreError> Predicate::parse(const QString &format,
                                                 const QVariantList &arguments)
{
    return predicateparser::parse(format, arguments);
}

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

Predicate Predicate::andPredicate(const QList<Predicate> &parts)
{
    auto node = std::make_shared<Node>();
    node->type = Type::And;
    node->children = parts;
    return Predicate(std::move(node));
}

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
    if (options != 0 && right.kind == PredicateExpression::Kind::Constant &&
        right.constant.metaType().id() == QMetaType::QString)
        node->foldedRight = sv::foldText(right.constant.toString(), options);
    return Predicate(std::move(node));
}

bool Predicate::evaluate(const ManagedObject *object) const
{
    const QVariant self = QVariant::fromValue(const_cast<ManagedObject *>(object));
    return evaluateNode(*m_node, Subject{self, object});
}

bool Predicate::evaluateWith(const QVariant &self) const
{
    return evaluateNode(
        *m_node, Subject{self, sv::isObject(self) ? self.value<ManagedObject *>() : nullptr});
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
