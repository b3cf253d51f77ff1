/*
 * Predicate is a tree of shared, immutable Node objects (True, Compare, And, Or) built by compare,
 * andAll and orAny. The same tree can be run three ways: evaluate checks a ManagedObject in
 * memory, format renders readable text, and toSql appends a WHERE fragment plus its bound values
 * for the store. Both evaluate and toSql first convert the comparison value to the attribute's
 * stored form through storedArgument. The store uses conjuncts, hasTextSearch and textSearch to
 * split a request's conditions, for example to keep text searches out of WHERE or to find one the
 * search index can serve.
 */
#include "store/Predicate.h"

#include "platform/Log.h"
#include "store/ManagedObject.h"
#include "store/SqliteTextFunctions.h"
#include "store/StoreSchema.h"
#include "store/Utils.h"

#include <QDateTime>

// A Compare node uses key, op and value; And and Or use only children; True uses none. Nodes are
// held as shared const pointers, so copies of a Predicate share one node and never change it.
struct Predicate::Node {
    enum class Type { True, Compare, And, Or };
    Type type = Type::True;
    QString key;
    Op op = Op::Equal;
    QVariant value;
    QList<Predicate> children;
};

namespace {
// Any UTF-16 unit at or above 0x80 makes this false; an empty string counts as ASCII. toSql uses
// it to choose plain column equality for strings.
bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

// Text for format() only; an op outside the switch yields an empty string.
QString opText(Predicate::Op op) {
    switch (op) {
    case Predicate::Op::Equal:
        return QStringLiteral("==");
    case Predicate::Op::NotEqual:
        return QStringLiteral("!=");
    case Predicate::Op::Less:
        return QStringLiteral("<");
    case Predicate::Op::LessOrEqual:
        return QStringLiteral("<=");
    case Predicate::Op::Greater:
        return QStringLiteral(">");
    case Predicate::Op::GreaterOrEqual:
        return QStringLiteral(">=");
    case Predicate::Op::ContainsCaseDiacriticInsensitive:
        return QStringLiteral("CONTAINS[cd]");
    }
    return QString();
}

// An invalid or null value prints as nil. Strings are quoted as they are, and byte arrays show
// only their size: 12 bytes print as "<12 bytes>".
QString valueText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("nil");
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QString:
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case QMetaType::QDateTime:
        return QStringLiteral("CAST(\"") + Log::date(value.toDateTime()) + QStringLiteral("\")");
    case QMetaType::QByteArray:
        return QStringLiteral("<") + QString::number(value.toByteArray().size()) + QStringLiteral(" bytes>");
    default:
        return value.toString();
    }
}

// The comparison value in stored form; `ok` is false when it cannot be an attribute value.
QVariant storedArgument(const AttributeDescription& attribute, const QVariant& value, bool& isNil) {
    // isNil is set for an invalid or null value, which then yields an empty QVariant. Otherwise
    // the value is coerced to the attribute's type and then stored, and an invalid result tells
    // callers the attribute can never hold it.
    isNil = !value.isValid() || value.isNull();
    if (isNil) {
        return QVariant();
    }
    return StoreSchema::toStored(attribute, ManagedObject::coerce(attribute, value));
}
} // namespace

// The default predicate is True: evaluate accepts every object and toSql writes "1".
Predicate::Predicate() : m_node(std::make_shared<Node>()) {}

Predicate::Predicate(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

Predicate Predicate::compare(const QString& key, Op op, const QVariant& value) {
    auto node = std::make_shared<Node>();
    node->type = Node::Type::Compare;
    node->key = key;
    node->op = op;
    node->value = value;
    return Predicate(std::move(node));
}

// With no children, an And accepts everything ("1" in SQL) and an Or accepts nothing ("0"), both
// here and in evaluate.
Predicate Predicate::andAll(const QList<Predicate>& predicates) {
    auto node = std::make_shared<Node>();
    node->type = Node::Type::And;
    node->children = predicates;
    return Predicate(std::move(node));
}

Predicate Predicate::orAny(const QList<Predicate>& predicates) {
    auto node = std::make_shared<Node>();
    node->type = Node::Type::Or;
    node->children = predicates;
    return Predicate(std::move(node));
}

// And stops at the first child that fails and Or at the first that passes, so later children are
// not evaluated.
bool Predicate::evaluate(const ManagedObject& object) const {
    const Node& node = *m_node;
    switch (node.type) {
    case Node::Type::True:
        return true;
    case Node::Type::And:
        for (const Predicate& child : node.children) {
            if (!child.evaluate(object)) {
                return false;
            }
        }
        return true;
    case Node::Type::Or:
        for (const Predicate& child : node.children) {
            if (child.evaluate(object)) {
                return true;
            }
        }
        return false;
    case Node::Type::Compare:
        break;
    }
    // A key the entity lacks fails the comparison instead of reporting an error; toSql reports it
    // instead.
    const AttributeDescription* attribute = object.entity().attribute(node.key);
    if (!attribute) {
        return false;
    }
    bool argumentIsNil = false;
    const QVariant right = storedArgument(*attribute, node.value, argumentIsNil);
    const QVariant left = StoreSchema::toStored(*attribute, object.value(node.key));
    const bool leftIsNil = !left.isValid();
    // The argument was not nil but could not be stored, so no attribute value can match it; toSql
    // writes "0" for the same case.
    if (!argumentIsNil && !right.isValid()) {
        return false; // a value the attribute can never hold
    }
    // Strings are compared as text rebuilt from the stored form, so both sides go through the same
    // conversion.
    const bool isText = attribute->type == AttributeType::String;
    const QString leftText = isText ? StoreSchema::fromStored(*attribute, left).toString() : QString();
    const QString rightText = isText ? StoreSchema::fromStored(*attribute, right).toString() : QString();
    auto equal = [&] {
        if (isText) {
            return Utils::canonicallyEqual(leftText, rightText);
        }
        return StoreSchema::compareStored(left, right) == 0;
    };
    switch (node.op) {
    case Op::Equal:
        // nil == nil is true, and nil compared with a value is false.
        if (argumentIsNil || leftIsNil) {
            return argumentIsNil && leftIsNil;
        }
        return equal();
    case Op::NotEqual:
        // x != nil holds only when x has a value, and a nil attribute never differs from a value.
        // This matches the IS NOT NULL guard in toSql.
        if (argumentIsNil || leftIsNil) {
            return argumentIsNil && !leftIsNil;
        }
        return !equal();
    case Op::ContainsCaseDiacriticInsensitive: {
        // Contains needs text on both sides, and a needle that folds to nothing matches no row,
        // just as toSql writes "0".
        if (argumentIsNil || leftIsNil || !isText) {
            return false;
        }
        const QString needle = Utils::foldCaseAndDiacritics(rightText);
        return !needle.isEmpty() && Utils::foldCaseAndDiacritics(leftText).contains(needle);
    }
    default:
        break;
    }
    // An ordering comparison with nil on either side is false.
    if (argumentIsNil || leftIsNil) {
        return false;
    }
    const int order = StoreSchema::compareStored(left, right);
    switch (node.op) {
    case Op::Less:
        return order < 0;
    case Op::LessOrEqual:
        return order <= 0;
    case Op::Greater:
        return order > 0;
    case Op::GreaterOrEqual:
        return order >= 0;
    default:
        return false;
    }
}

// Compound children are wrapped in parentheses, so Or(a, And(b, c)) prints as a OR (b AND c).
QString Predicate::format() const {
    const Node& node = *m_node;
    switch (node.type) {
    case Node::Type::True:
        return QStringLiteral("TRUEPREDICATE");
    case Node::Type::Compare:
        return node.key + QLatin1Char(' ') + opText(node.op) + QLatin1Char(' ') + valueText(node.value);
    case Node::Type::And:
    case Node::Type::Or:
        break;
    }
    QStringList parts;
    for (const Predicate& child : node.children) {
        const bool compound = child.m_node->type == Node::Type::And || child.m_node->type == Node::Type::Or;
        parts.append(compound ? QLatin1Char('(') + child.format() + QLatin1Char(')') : child.format());
    }
    return parts.join(node.type == Node::Type::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
}

// Appends to sql and bindings in step, so each ? lines up with the next binding. On a failure it
// returns false and leaves sql partly written, so callers must discard both.
bool Predicate::toSql(const EntityDescription& entity, QString& sql, QVariantList& bindings,
                      QString* error) const {
    const Node& node = *m_node;
    switch (node.type) {
    case Node::Type::True:
        sql += QStringLiteral("1");
        return true;
    case Node::Type::And:
    case Node::Type::Or: {
        if (node.children.isEmpty()) {
            sql += node.type == Node::Type::And ? QStringLiteral("1") : QStringLiteral("0");
            return true;
        }
        sql += QLatin1Char('(');
        for (int i = 0; i < node.children.size(); ++i) {
            if (i > 0) {
                sql += node.type == Node::Type::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
            }
            if (!node.children.at(i).toSql(entity, sql, bindings, error)) {
                return false;
            }
        }
        sql += QLatin1Char(')');
        return true;
    }
    case Node::Type::Compare:
        break;
    }
    const AttributeDescription* attribute = entity.attribute(node.key);
    if (!attribute) {
        if (error) {
            *error =
                QStringLiteral("keypath ") + node.key + QStringLiteral(" not found in entity ") + entity.name;
        }
        return false;
    }
    // Column names come from the model, never from the caller's values.
    const QString column = attribute->name;
    bool argumentIsNil = false;
    const QVariant argument = storedArgument(*attribute, node.value, argumentIsNil);
    // A nil argument maps to IS NULL or IS NOT NULL; any ordering comparison with nil becomes "0".
    if (argumentIsNil) {
        if (node.op == Op::Equal) {
            sql += column + QStringLiteral(" IS NULL");
        } else if (node.op == Op::NotEqual) {
            sql += column + QStringLiteral(" IS NOT NULL");
        } else {
            sql += QStringLiteral("0");
        }
        return true;
    }
    if (!argument.isValid()) {
        sql += QStringLiteral("0");
        return true;
    }
    // Numbers and truth values go into the statement as literals: they come from typed values,
    // never from text, and SQLite can only use a partial index whose condition it sees.
    const bool literal =
        attribute->type == AttributeType::Integer || attribute->type == AttributeType::Boolean;
    // Integer and Boolean values go in as literals; every other type goes in as ? with a
    // stored-form binding.
    auto appendArgument = [&] {
        if (literal) {
            sql += QString::number(argument.toLongLong());
        } else {
            sql += QLatin1Char('?');
            bindings.append(argument);
        }
    };
    // Non-strings use plain equality. Strings are compared in NFC form in one of three ways. If
    // the entity has a canonical key expression, that key narrows the rows through its index and
    // zeraz_nfc of the column confirms the match. If the needle is plain ASCII, the column is
    // compared directly. Otherwise zeraz_nfc of the column is compared with the stored NFC text.
    auto appendEqual = [&] {
        if (attribute->type != AttributeType::String) {
            sql += column + QStringLiteral(" = ");
            appendArgument();
            return;
        }
        const QString normalized =
            StoreSchema::fromStored(*attribute, argument).toString().normalized(QString::NormalizationForm_C);
        const QString keyExpression = StoreSchema::canonicalKeyExpression(entity, attribute->name);
        if (!keyExpression.isEmpty()) {
            sql += QStringLiteral("(") + keyExpression + QStringLiteral(" = ? AND zeraz_nfc(") + column +
                   QStringLiteral(") = ?)");
            bindings.append(SqliteTextFunctions::textKey(normalized));
            bindings.append(StoreSchema::textToStored(normalized));
        } else if (isAscii(normalized)) {
            sql += column + QStringLiteral(" = ?");
            bindings.append(normalized);
        } else {
            sql += QStringLiteral("zeraz_nfc(") + column + QStringLiteral(") = ?");
            bindings.append(StoreSchema::textToStored(normalized));
        }
    };
    switch (node.op) {
    case Op::Equal:
        appendEqual();
        return true;
    case Op::NotEqual:
        // NULL columns are excluded, as in evaluate, because NOT of a comparison with NULL would
        // not be true anyway.
        sql += QStringLiteral("(") + column + QStringLiteral(" IS NOT NULL AND NOT ");
        appendEqual();
        sql += QLatin1Char(')');
        return true;
    case Op::ContainsCaseDiacriticInsensitive: {
        if (attribute->type != AttributeType::String) {
            sql += QStringLiteral("0");
            return true;
        }
        const QString needle =
            Utils::foldCaseAndDiacritics(StoreSchema::fromStored(*attribute, argument).toString());
        if (needle.isEmpty()) {
            sql += QStringLiteral("0");
            return true;
        }
        // The needle is folded once here, so zeraz_contains_cd receives it already folded and in
        // stored form.
        sql += QStringLiteral("zeraz_contains_cd(") + column + QStringLiteral(", ?)");
        bindings.append(StoreSchema::textToStored(needle));
        return true;
    }
    // Each ordering operator only writes the column and operator; the value is added by
    // appendArgument below.
    case Op::Less:
        sql += column + QStringLiteral(" < ");
        break;
    case Op::LessOrEqual:
        sql += column + QStringLiteral(" <= ");
        break;
    case Op::Greater:
        sql += column + QStringLiteral(" > ");
        break;
    case Op::GreaterOrEqual:
        sql += column + QStringLiteral(" >= ");
        break;
    }
    appendArgument();
    return true;
}

// Nested Ands are flattened, so And(a, And(b, c)) gives [a, b, c]. An Or, a Compare or a True node
// comes back as a single term.
QList<Predicate> Predicate::conjuncts() const {
    if (m_node->type == Node::Type::And) {
        QList<Predicate> terms;
        for (const Predicate& child : m_node->children) {
            terms += child.conjuncts();
        }
        return terms;
    }
    return {*this};
}

// Searches through both And and Or children; a True node has no children and yields false.
bool Predicate::hasTextSearch() const {
    if (m_node->type == Node::Type::Compare) {
        return m_node->op == Op::ContainsCaseDiacriticInsensitive;
    }
    for (const Predicate& child : m_node->children) {
        if (child.hasTextSearch()) {
            return true;
        }
    }
    return false;
}

// Only a lone CONTAINS[cd] comparison with a string value qualifies. It returns the key and the
// needle unfolded, and one nested inside an Or or an And yields none.
std::optional<std::pair<QString, QString>> Predicate::textSearch() const {
    if (m_node->type != Node::Type::Compare || m_node->op != Op::ContainsCaseDiacriticInsensitive ||
        m_node->value.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    return std::make_pair(m_node->key, m_node->value.toString());
}
