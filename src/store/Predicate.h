#pragma once

#include "store/ObjectModel.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class ManagedObject;

// A condition on the attributes of an entity. It is evaluated in memory (results
// controllers place changed objects with it) and compiled to SQL with bound parameters,
// and both give the same answer:
// - a comparison with an absent attribute is false, except "== nil" (an invalid value);
// - text equality is canonical equivalence (NFC), so a decomposed é equals a composed one;
// - ContainsCaseDiacriticInsensitive ignores case and accents; an empty needle matches nothing.
class Predicate final {
public:
    enum class Op {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        ContainsCaseDiacriticInsensitive
    };

    // The predicate that always holds.
    Predicate();

    static Predicate all() { return Predicate(); }
    static Predicate compare(const QString& key, Op op, const QVariant& value);
    static Predicate andAll(const QList<Predicate>& predicates);
    static Predicate orAny(const QList<Predicate>& predicates);

    bool evaluate(const ManagedObject& object) const;

    // Readable form, e.g. "markedForDeletion == false AND (kind == 0 OR kind == 1)".
    // Holds the comparison values: do not log predicates made from clipboard text.
    QString format() const;

    // WHERE clause for `entity` with `?` placeholders; the values go to `bindings`.
    // False (with `error` set) when the predicate names an attribute the entity lacks.
    bool toSql(const EntityDescription& entity, QString& sql, QVariantList& bindings, QString* error) const;

    // The terms of a top-level AND (the predicate itself when it is not one).
    QList<Predicate> conjuncts() const;
    // Whether a ContainsCaseDiacriticInsensitive comparison appears anywhere in it.
    bool hasTextSearch() const;
    // The key and the text of a predicate that is exactly one ContainsCaseDiacriticInsensitive
    // comparison.
    std::optional<std::pair<QString, QString>> textSearch() const;

    struct Node;

private:
    explicit Predicate(std::shared_ptr<const Node> node);
    std::shared_ptr<const Node> m_node;
};
