/*
 * Turns a predicate tree into a SQL condition, the joins it needs and the values to bind, or gives
 * up on the whole predicate. Logical nodes become nested conditions. A comparison first resolves
 * each side to an operand, either a constant or a piece of SQL, and then chooses the fragment by
 * operand kind, operator and attribute type. Joins, bindings and the failure flag gather in one
 * translator while the tree is walked. A separate walk checks key paths against the entity
 * description without building SQL.
 */
#include "predicatesql.h"

#include "sqliteconnection.h"
#include "storevalue.h"

#include "../decimal.h"

#include <QDateTime>
#include <QHash>

using namespace Qt::StringLiterals;

namespace tarnwick::platform::predicatesql {

namespace sv = storevalue;
using Op = Predicate::Operator;

namespace {

// One side of a comparison once it is resolved. Column, Reference and Count carry SQL; ToMany
// carries the property and its owner's alias instead, since its subquery depends on the value
// compared.
struct Operand {
    enum class Kind { Column, Reference, ToMany, Count, Constant };
    Kind kind = Kind::Constant;
    // Must hold no "?", because the fragments repeat it: "(x = ? AND x IS NOT NULL)" names x twice
    // but binds one value.
    QString sql;
    // For a reference, null means the row itself rather than a to-one column; `reference` relies
    // on that.
    const PropertyDescription *property = nullptr;
    /// For references: the entity the referenced rows belong to.
    const EntityDescription *destination = nullptr;
    // For to-manys and their counts: the alias, "t" or a joined one, of the row that owns the
    // relationship.
    QString ownerAlias;
    QVariant constant;
};

// Serves a single `run`: joins, aliases and bindings only grow, so a second run would start with
// those of the first.
class Translator {
public:
    Translator(const EntityDescription &entity, const ObjectContext *context)
        : m_entity(entity)
        , m_context(context)
    {}

    std::optional<Selection> run(const Predicate &predicate)
    {
        // The walk fills m_joins and m_bindings, so it has to finish before the selection is put
        // together.
        const QString where = node(predicate.node());
        // One untranslatable part drops everything. Its "0" cannot be kept, since under a NOT it
        // would become 1 and select rows without having judged them.
        if (m_failed)
            return std::nullopt;
        return Selection{m_joins.join(u' '), where, m_bindings};
    }

private:
    // Records the failure but still returns valid SQL, so a caller can pass it on like any other
    // fragment and the walk runs to its end.
    QString fail()
    {
        m_failed = true;
        return u"0"_s;
    }

    // SQLite matches plain question marks to values by position, so calls must come in the order
    // in which the results appear in the final text.
    QString bind(const QVariant &value)
    {
        m_bindings.append(value);
        return u"?"_s;
    }

    // Every condition yields 0 or 1, never NULL: "x = ? AND x IS NOT NULL" is 0 for a missing
    // x (NULL AND 0 is 0), so NOT around it holds as in memory, and the term stays indexable.
    QString node(const Predicate::Node &node)
    {
        switch (node.type) {
        case Predicate::Type::True:
            return u"1"_s;
        case Predicate::Type::False:
            return u"0"_s;
        case Predicate::Type::Not:
            // A Not node must have a child, and just the first one counts.
            return u"(NOT "_s + this->node(node.children.first().node()) + u')';
        case Predicate::Type::And:
        case Predicate::Type::Or: {
            // An empty AND holds and an empty OR does not. Without this case the join below would
            // give "()", which is not valid SQL.
            if (node.children.isEmpty())
                return node.type == Predicate::Type::And ? u"1"_s : u"0"_s;
            QStringList parts;
            for (const Predicate &child : node.children)
                parts.append(this->node(child.node()));
            return u'(' + parts.join(node.type == Predicate::Type::And ? u" AND "_s : u" OR "_s) +
                   u')';
        }
        case Predicate::Type::Comparison:
            return comparison(node);
        }
        return fail();
    }

    // Walks a key path from the table "t", joining each to-one passed on the way. If customer and
    // city are to-ones and nothing is joined yet, "customer.city.name" joins customer as j1 and
    // city as j2 and yields the name column of j2. An empty result makes the comparison fail.
    std::optional<Operand> operand(const PredicateExpression &expression)
    {
        Operand result;
        if (expression.kind == PredicateExpression::Kind::Constant) {
            result.constant = expression.constant;
            return result;
        }
        if (expression.constantBase) {
            // A key path of a constant object ("%@.tags") is known before the query runs.
            QVariant current = expression.constant;
            for (const QString &key : expression.path) {
                // A missing value on the way makes the whole path nil, which can still be
                // compared. A value that is present but is no object, with keys left to follow,
                // ends the translation instead.
                if (!current.isValid())
                    break;
                if (sv::isObject(current)) {
                    const ManagedObject *object = current.value<ManagedObject *>();
                    current = object ? object->value(key) : QVariant();
                } else {
                    return std::nullopt;
                }
            }
            result.constant = sv::isList(current) ? QVariant(sv::toList(current)) : current;
            return result;
        }
        QString alias = u"t"_s;
        const EntityDescription *entity = &m_entity;
        // An empty path stands for the row itself, compared by its primary key.
        if (expression.path.isEmpty()) {
            result.kind = Operand::Kind::Reference;
            result.sql = u"t.Z_PK"_s;
            result.destination = &m_entity;
            return result;
        }
        QString prefix;
        for (qsizetype i = 0; i < expression.path.size(); ++i) {
            const QString &key = expression.path.at(i);
            const bool last = i == expression.path.size() - 1;
            const PropertyDescription *property = entity->property(key);
            // A computed key ends up here too: it has no column to read.
            if (!property)
                return std::nullopt;
            // Extended before `join` is asked, so that the prefix names the path up to and
            // including this key.
            prefix += u'.' + key;
            switch (property->kind) {
            case PropertyDescription::Kind::Attribute:
                // An attribute has nothing to step into, so a key after it rules out SQL.
                if (!last || property->type == AttributeType::Variant)
                    return std::nullopt;
                result.kind = Operand::Kind::Column;
                result.sql = alias + u'.' + sqlite::quoted(property->column);
                // A day is compared as an object holds it, not as the file keeps it.
                if (property->type == AttributeType::Day)
                    result.sql = u"tw_day(%1)"_s.arg(result.sql);
                result.property = property;
                return result;
            case PropertyDescription::Kind::ToOne:
                // At the end of the path the foreign key column already holds the target's primary
                // key, so no join is needed.
                if (last) {
                    result.kind = Operand::Kind::Reference;
                    result.sql = alias + u'.' + sqlite::quoted(property->column);
                    result.property = property;
                    result.destination = property->destination;
                    return result;
                }
                alias = join(prefix, alias, *property);
                entity = property->destination;
                break;
            case PropertyDescription::Kind::ToMany:
                result.property = property;
                result.ownerAlias = alias;
                if (last) {
                    result.kind = Operand::Kind::ToMany;
                    return result;
                }
                // For "items.@count", i is 0 and the path has 2 keys, so 0 + 2 == 2 and the count
                // subquery is used. Other keys after a to-many are not translated.
                if (i + 2 == expression.path.size() && expression.path.at(i + 1) == u"@count") {
                    result.kind = Operand::Kind::Count;
                    result.sql = u"(SELECT COUNT(*) "_s + toManyFrom(*property, alias) + u')';
                    return result;
                }
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Paths through the same to-one share a join: "customer.name" and "customer.age" both use the
    // alias kept under ".customer". LEFT JOIN keeps the rows whose reference is empty, with NULL
    // in the joined columns, so that a test for nil or a NotEqual can still select them.
    QString join(const QString &prefix, const QString &alias, const PropertyDescription &property)
    {
        const auto found = m_aliases.constFind(prefix);
        if (found != m_aliases.constEnd())
            return found.value();
        // Numbered from the aliases so far, hence before the insert below: the first join is j1,
        // the second j2.
        const QString name = u"j"_s + QString::number(m_aliases.size() + 1);
        m_joins.append(u"LEFT JOIN %1 %2 ON %2.Z_PK = %3.%4"_s.arg(
            sqlite::quoted(property.destination->tableName()), name, alias,
            sqlite::quoted(property.column)));
        m_aliases.insert(prefix, name);
        return name;
    }

    // FROM … WHERE rows of the to-many belong to the owner row `alias`; the target's key
    // is "Z_TARGET".
    QString toManyFrom(const PropertyDescription &property, const QString &alias)
    {
        // The child rows carry the owner's key in the column of the inverse property. The child
        // table goes by its own name while the outer rows go by an alias, so a relationship from
        // an entity to itself does not confuse the two.
        if (property.storage == PropertyDescription::Storage::ChildForeignKey) {
            return u"FROM %1 WHERE %1.%2 = %3.Z_PK"_s.arg(
                sqlite::quoted(property.destination->tableName()),
                sqlite::quoted(property.inverse->column), alias);
        }
        // In a reversed join table the owner stands in Z_DST. `toManyTarget` has to pick the
        // opposite column, or members would be looked up among the owners.
        const QString owner = property.joinReversed ? u"Z_DST"_s : u"Z_SRC"_s;
        return u"FROM %1 WHERE %1.%2 = %3.Z_PK"_s.arg(sqlite::quoted(property.joinTable), owner,
                                                      alias);
    }

    // Names a column of the table chosen in `toManyFrom`, so both must branch on the storage in
    // the same way.
    QString toManyTarget(const PropertyDescription &property)
    {
        if (property.storage == PropertyDescription::Storage::ChildForeignKey)
            return sqlite::quoted(property.destination->tableName()) + u".Z_PK"_s;
        return sqlite::quoted(property.joinTable) + u'.' +
               (property.joinReversed ? u"Z_SRC"_s : u"Z_DST"_s);
    }

    // Mirrors an ordering when the sides are swapped: "3 < age" becomes "age > 3". Equal and
    // NotEqual read the same both ways and come back unchanged.
    static Op flipped(Op op)
    {
        switch (op) {
        case Op::Less:
            return Op::Greater;
        case Op::LessOrEqual:
            return Op::GreaterOrEqual;
        case Op::Greater:
            return Op::Less;
        case Op::GreaterOrEqual:
            return Op::LessOrEqual;
        default:
            return op;
        }
    }

    // Brings a comparison into the form "key operator constant", which is what
    // `keyAgainstConstant` expects. Two constants are settled here, and two keys are not
    // translated.
    QString comparison(const Predicate::Node &node)
    {
        if (node.modifier != Predicate::Modifier::Direct)
            return fail();
        auto left = operand(node.left);
        auto right = operand(node.right);
        if (!left || !right)
            return fail();
        Op op = node.op;
        const bool leftConstant = left->kind == Operand::Kind::Constant;
        const bool rightConstant = right->kind == Operand::Kind::Constant;
        if (leftConstant && rightConstant) {
            // Both sides known now: judge in memory with the same rules.
            Predicate fixed =
                Predicate::comparison(PredicateExpression::value(left->constant), op,
                                      PredicateExpression::value(right->constant), node.options);
            return fixed.evaluateWith({}) ? u"1"_s : u"0"_s;
        }
        if (!leftConstant && !rightConstant)
            return fail();
        if (leftConstant) {
            // "%@ contains key": membership in a constant list, or a text inside a constant text.
            if (op == Op::Contains) {
                if (sv::isList(left->constant))
                    return inList(*right, sv::toList(left->constant), node.options);
                // The kind is tested first because a reference to the row itself has no property
                // to look at. The constant goes in front as the text searched, the column after it
                // as the text looked for.
                if (right->kind == Operand::Kind::Column &&
                    right->property->type == AttributeType::String && isText(left->constant))
                    return u"tw_text(%1, %2, %3, %4)"_s.arg(int(sv::TextOperation::Contains))
                        .arg(node.options)
                        .arg(bind(left->constant), right->sql);
                return u"0"_s;
            }
            // These operators have no mirrored form, so swapping the sides would change their
            // meaning.
            if (op == Op::In || op == Op::BeginsWith || op == Op::EndsWith || op == Op::Matches)
                return fail();
            std::swap(left, right);
            op = flipped(op);
        }
        return keyAgainstConstant(*left, op, right->constant, node);
    }

    static bool isText(const QVariant &value)
    {
        return value.metaType().id() == QMetaType::QString;
    }

    QString keyAgainstConstant(const Operand &key, Op op, const QVariant &value,
                               const Predicate::Node &node)
    {
        switch (key.kind) {
        case Operand::Kind::Column:
            return column(key, op, value, node);
        case Operand::Kind::Reference:
            return reference(key, op, value);
        case Operand::Kind::Count:
            return numeric(key.sql, AttributeType::Int64, op, value);
        case Operand::Kind::ToMany:
            // Membership is the one test translated for a to-many as a whole.
            if (op != Op::Contains)
                return fail();
            // Also guards the pointer used below, as `ownObject` is false for a null object.
            if (!ownObject(value, *key.property->destination))
                return u"0"_s;
            return u"EXISTS (SELECT 1 %1 AND %2 = %3)"_s.arg(
                toManyFrom(*key.property, key.ownerAlias), toManyTarget(*key.property),
                bind(value.value<ManagedObject *>()->objectId().primaryKey));
        case Operand::Kind::Constant:
            break;
        }
        return fail();
    }

    // A primary key is a bare number: without the root test, key 5 of an unrelated entity would
    // match row 5 here. Objects of another context do not match either.
    bool ownObject(const QVariant &value, const EntityDescription &destination) const
    {
        if (!sv::isObject(value))
            return false;
        const ManagedObject *object = value.value<ManagedObject *>();
        return object && object->context() == m_context &&
               object->entity().root() == destination.root();
    }

    // Compares a to-one column or the row itself with objects by primary key. Operators other than
    // Equal, NotEqual and In yield 0 and do not fail the translation.
    QString reference(const Operand &key, Op op, const QVariant &value)
    {
        const bool self = key.property == nullptr;
        if (op == Op::Equal || op == Op::NotEqual) {
            const bool equal = op == Op::Equal;
            if (!value.isValid()) {
                // A row is never nil, so the answer is known without looking at its key.
                if (self)
                    return equal ? u"0"_s : u"1"_s;
                return u"(%1 %2)"_s.arg(key.sql, equal ? u"IS NULL"_s : u"IS NOT NULL"_s);
            }
            // An object that cannot be the target differs from every row, including those whose
            // reference is empty. For the row itself the shared root is enough.
            if (!ownObject(value, *key.destination) ||
                (!self && !value.value<ManagedObject *>()->entity().isKindOf(key.destination)))
                return equal ? u"0"_s : u"1"_s;
            const qint64 primaryKey = value.value<ManagedObject *>()->objectId().primaryKey;
            if (equal)
                return u"(%1 = %2 AND %1 IS NOT NULL)"_s.arg(key.sql, bind(primaryKey));
            // IS NOT counts NULL as different and gives 1, where "<>" would give NULL and lose the
            // rows without a reference.
            return u"(%1 IS NOT %2)"_s.arg(key.sql, bind(primaryKey));
        }
        if (op == Op::In) {
            if (!sv::isList(value))
                return u"0"_s;
            QStringList keys;
            bool withNil = false;
            // Elements that are neither nil nor an object of this context and hierarchy are left
            // out, since they can match no row.
            for (const QVariant &element : sv::toList(value)) {
                if (!element.isValid())
                    withNil = true;
                else if (ownObject(element, *key.destination))
                    keys.append(bind(element.value<ManagedObject *>()->objectId().primaryKey));
            }
            QStringList parts;
            if (withNil && !self)
                parts.append(key.sql + u" IS NULL"_s);
            if (!keys.isEmpty())
                parts.append(u"(%1 IN (%2) AND %1 IS NOT NULL)"_s.arg(key.sql, keys.join(u", "_s)));
            return parts.isEmpty() ? u"0"_s : u'(' + parts.join(u" OR "_s) + u')';
        }
        return u"0"_s;
    }

    // Has two kinds of nothing: an empty optional means the value cannot be compared with this
    // type, while an invalid QVariant inside the optional is nil. Callers have to tell them apart.
    static std::optional<QVariant> sqlValue(const QVariant &value, AttributeType type)
    {
        if (!value.isValid())
            return QVariant();
        switch (type) {
        case AttributeType::String:
            return isText(value) ? std::optional<QVariant>(value) : std::nullopt;
        case AttributeType::Date:
        case AttributeType::Day:
            if (value.metaType().id() == QMetaType::QDateTime)
                return QVariant(value.toDateTime().toMSecsSinceEpoch());
            return std::nullopt;
        // Bound as text, which keeps every digit; a double would not.
        case AttributeType::Decimal: {
            if (!sv::isNumber(value))
                return std::nullopt;
            const auto decimal = sv::coerce(value, AttributeType::Decimal);
            if (!decimal)
                return std::nullopt;
            return QVariant(decimal->value<Decimal>().toString());
        }
        case AttributeType::Int16:
        case AttributeType::Int32:
        case AttributeType::Int64:
        case AttributeType::Boolean:
        case AttributeType::Double:
            if (!sv::isNumber(value))
                return std::nullopt;
            if (sv::isDecimal(value)) {
                const Decimal decimal = value.value<Decimal>();
                // A whole decimal is bound as an integer to stay exact: 9007199254740993 would
                // turn into 9007199254740992 as a double. If it does not fit 64 bits, the double
                // below is used after all.
                if (decimal.scale() == 0) {
                    if (const auto whole = sv::coerce(value, AttributeType::Int64))
                        return *whole;
                }
                return QVariant(decimal.toDouble());
            }
            // A fraction is kept even for an integer column. With 2.5 cut to 2, "count < 2.5"
            // would miss the rows holding 2.
            if (value.metaType().id() == QMetaType::Double ||
                value.metaType().id() == QMetaType::Float)
                return QVariant(value.toDouble());
            return QVariant(value.toLongLong());
        case AttributeType::Binary:
            if (value.metaType().id() == QMetaType::QByteArray)
                return value;
            return std::nullopt;
        case AttributeType::Variant:
            return std::nullopt;
        }
        return std::nullopt;
    }

    static QString sqlOperator(Op op)
    {
        switch (op) {
        case Op::Less:
            return u"<"_s;
        case Op::LessOrEqual:
            return u"<="_s;
        case Op::Greater:
            return u">"_s;
        case Op::GreaterOrEqual:
            return u">="_s;
        default:
            return u"="_s;
        }
    }

    // Handles every column type but text, and counts as well. A value of the wrong type makes
    // Equal 0 and NotEqual 1 for every row, missing values included.
    QString numeric(const QString &sql, AttributeType type, Op op, const QVariant &value)
    {
        if (op == Op::Equal || op == Op::NotEqual) {
            const bool equal = op == Op::Equal;
            if (!value.isValid())
                return u"(%1 %2)"_s.arg(sql, equal ? u"IS NULL"_s : u"IS NOT NULL"_s);
            const auto bound = sqlValue(value, type);
            if (!bound)
                return equal ? u"0"_s : u"1"_s;
            if (equal)
                return u"(%1 = %2 AND %1 IS NOT NULL)"_s.arg(sql, bind(*bound));
            return u"(%1 IS NOT %2)"_s.arg(sql, bind(*bound));
        }
        // Columns deal with In before they come here, so this concerns counts.
        if (op == Op::In)
            return fail();
        if (op != Op::Less && op != Op::LessOrEqual && op != Op::Greater &&
            op != Op::GreaterOrEqual)
            return u"0"_s;
        const auto bound = sqlValue(value, type);
        // Nil passes `sqlValue` as a valid result, so it needs its own test: nothing is ordered
        // before or after nil.
        if (!value.isValid() || !bound)
            return u"0"_s;
        // Decimals need a numeric comparison, since as text "10" sorts before "9". COALESCE turns
        // a NULL from a missing value into 0.
        if (type == AttributeType::Decimal)
            return u"COALESCE(tw_deccmp(%1, %2) %3 0, 0)"_s.arg(sql, bind(*bound), sqlOperator(op));
        return u"(%1 %2 %3 AND %1 IS NOT NULL)"_s.arg(sql, sqlOperator(op), bind(*bound));
    }

    // Text has its own rules below because of the comparison options; other types go on to
    // `numeric`.
    QString column(const Operand &key, Op op, const QVariant &value, const Predicate::Node &node)
    {
        const AttributeType type = key.property->type;
        const int options = node.options;
        if (op == Op::In) {
            if (sv::isList(value))
                return inList(key, sv::toList(value), options);
            // "name IN 'some text'" asks whether the constant contains the column's text, so the
            // constant is the first of the two texts.
            if (type == AttributeType::String && isText(value))
                return u"tw_text(%1, %2, %3, %4)"_s.arg(int(sv::TextOperation::Contains))
                    .arg(options)
                    .arg(bind(value), key.sql);
            return u"0"_s;
        }
        if (type != AttributeType::String)
            return numeric(key.sql, type, op, value);
        const bool text = isText(value);
        switch (op) {
        case Op::Equal:
        case Op::NotEqual: {
            const bool equal = op == Op::Equal;
            if (!value.isValid())
                return u"(%1 %2)"_s.arg(key.sql, equal ? u"IS NULL"_s : u"IS NOT NULL"_s);
            // A value that is not text equals no string, so NotEqual holds for every row.
            if (!text)
                return equal ? u"0"_s : u"1"_s;
            // Without options a plain comparison will do, which can use an index; a function call
            // on the column could not.
            if (options == 0) {
                if (equal)
                    return u"(%1 = %2 AND %1 IS NOT NULL)"_s.arg(key.sql, bind(value));
                return u"(%1 IS NOT %2)"_s.arg(key.sql, bind(value));
            }
            // The constant is folded once here, and RightFolded tells the function so, instead of
            // folding it again for each row.
            const QString test = u"tw_text(%1, %2, %3, %4)"_s.arg(int(sv::TextOperation::Equal))
                                     .arg(options | sv::RightFolded)
                                     .arg(key.sql, bind(sv::foldText(value.toString(), options)));
            // Relies on tw_text returning 0 rather than NULL for a missing text; otherwise
            // NotEqual would lose those rows.
            return equal ? test : u"(NOT "_s + test + u')';
        }
        case Op::Less:
        case Op::LessOrEqual:
        case Op::Greater:
        case Op::GreaterOrEqual: {
            if (!text)
                return u"0"_s;
            const sv::TextOperation operation =
                op == Op::Less          ? sv::TextOperation::Less
                : op == Op::LessOrEqual ? sv::TextOperation::LessOrEqual
                : op == Op::Greater     ? sv::TextOperation::Greater
                                        : sv::TextOperation::GreaterOrEqual;
            // Unlike in Equal and Contains, the constant is passed as it is, so RightFolded must
            // not be set.
            return u"tw_text(%1, %2, %3, %4)"_s.arg(int(operation))
                .arg(options)
                .arg(key.sql, bind(value));
        }
        case Op::Contains:
        case Op::BeginsWith:
        case Op::EndsWith: {
            if (!text)
                return u"0"_s;
            const sv::TextOperation operation = op == Op::Contains ? sv::TextOperation::Contains
                                                : op == Op::BeginsWith
                                                    ? sv::TextOperation::BeginsWith
                                                    : sv::TextOperation::EndsWith;
            return u"tw_text(%1, %2, %3, %4)"_s.arg(int(operation))
                .arg(options | sv::RightFolded)
                .arg(key.sql, bind(sv::foldText(value.toString(), options)));
        }
        case Op::Matches:
            if (!text)
                return u"0"_s;
            return u"tw_matches(%1, %2, %3)"_s.arg(key.sql, bind(value)).arg(options);
        case Op::In:
            break;
        }
        return fail();
    }

    // Builds membership in a constant list. Nil needs its own term, because "x IN (NULL)" is never
    // true: [nil, 3] on an integer column gives "(x IS NULL OR (x IN (?) AND x IS NOT NULL))". An
    // empty list gives "0".
    QString inList(const Operand &key, const QVariantList &values, int options)
    {
        if (key.kind == Operand::Kind::Reference)
            return reference(key, Op::In, QVariant(values));
        if (key.kind != Operand::Kind::Column)
            return fail();
        const AttributeType type = key.property->type;
        // When set, the elements are folded here and the column by tw_fold with the same options.
        // The two foldings must agree, or equal texts would not meet.
        const bool folded = type == AttributeType::String && options != 0;
        bool withNil = false;
        QStringList placeholders;
        for (const QVariant &element : values) {
            if (!element.isValid()) {
                withNil = true;
                continue;
            }
            const auto bound = sqlValue(element, type);
            // An element of another type can equal no value of this column, so leaving it out does
            // not change the result.
            if (!bound)
                continue;
            if (type == AttributeType::Decimal || type == AttributeType::Date ||
                type == AttributeType::Day || type == AttributeType::String ||
                type == AttributeType::Binary) {
                placeholders.append(
                    bind(folded ? QVariant(sv::foldText(bound->toString(), options)) : *bound));
            } else {
                placeholders.append(bind(*bound));
            }
        }
        QStringList parts;
        if (withNil)
            parts.append(key.sql + u" IS NULL"_s);
        if (!placeholders.isEmpty()) {
            const QString subject =
                folded ? u"tw_fold(%1, %2)"_s.arg(key.sql).arg(options) : key.sql;
            parts.append(
                u"(%1 IN (%2) AND %1 IS NOT NULL)"_s.arg(subject, placeholders.join(u", "_s)));
        }
        return parts.isEmpty() ? u"0"_s : u'(' + parts.join(u" OR "_s) + u')';
    }

    const EntityDescription &m_entity;
    // Only compared with the context of objects in the predicate, not dereferenced.
    const ObjectContext *m_context;
    QStringList m_joins;
    // Maps a key path prefix such as ".customer.city" to the alias of its join.
    QHash<QString, QString> m_aliases;
    QVariantList m_bindings;
    bool m_failed = false;
};

// Goes depth first, left side before right, and stops at the first unknown path; `unknown` is
// written only when the result is true. Paths on a constant object are passed over, as they do not
// start at this entity.
bool collectUnknown(const EntityDescription &entity, const Predicate::Node &node, QString &unknown)
{
    if (node.type == Predicate::Type::Comparison) {
        for (const PredicateExpression *expression : {&node.left, &node.right}) {
            if (expression->kind == PredicateExpression::Kind::KeyPath &&
                !expression->constantBase && !isKnownKeyPath(entity, expression->path)) {
                unknown = expression->path.join(u'.');
                return true;
            }
        }
        return false;
    }
    for (const Predicate &child : node.children) {
        if (collectUnknown(entity, child.node(), unknown))
            return true;
    }
    return false;
}

} // namespace

std::optional<Selection> translate(const EntityDescription &entity, const Predicate &predicate,
                                   const ObjectContext *context)
{
    return Translator(entity, context).run(predicate);
}

// Follows the path through the entities. An empty path, the row itself, is known.
bool isKnownKeyPath(const EntityDescription &entity, const QStringList &path)
{
    const EntityDescription *current = &entity;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QString &key = path.at(i);
        if (!current) {
            return false;
        }
        // Accepted only as the last key and after at least one other: "items.@count" passes,
        // "@count" alone does not.
        if (key == u"@count")
            return i > 0 && i == path.size() - 1;
        const PropertyDescription *property = current->property(key);
        // A computed key ends the check, so keys after it are not looked at.
        if (!property)
            return current->computedKey(key) != nullptr;
        current = property->isRelationship() ? property->destination : nullptr;
        if (!property->isRelationship() && i != path.size() - 1)
            return false;
    }
    return true;
}

std::optional<QString> unknownKey(const EntityDescription &entity, const Predicate &predicate)
{
    QString unknown;
    if (collectUnknown(entity, predicate.node(), unknown))
        return unknown;
    return std::nullopt;
}

} // namespace tarnwick::platform::predicatesql
