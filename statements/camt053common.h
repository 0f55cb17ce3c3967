#pragma once

#include "xmlpartdeserializer.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <atomic>
#include <utility>
#include <memory>
#include <optional>

namespace tarnwick {

/// An amount exactly as the statement writes it, with the currency of its "Ccy" attribute.
struct Camt053Amount {
    QString numberString;
    QString currency;

    friend bool operator==(const Camt053Amount &, const Camt053Amount &) = default;
};

/// A part of a record that most records lack: held apart, and only when the statement gives
/// it, so that a record costs what it holds rather than the room for every part it might have.
/// Reads as the part itself, an empty one when it is absent; copies share it. It takes one
/// pointer in the record: a record holds many of them, most absent.
template<typename T>
class Camt053Rare {
public:
    Camt053Rare() = default;
    /// Holds `value` apart unless it is empty.
    Camt053Rare(const T &value)
    {
        if (!(value == empty()))
            m_block = new Block{value};
    }
    Camt053Rare(T &&value)
    {
        if (!(value == empty()))
            m_block = new Block{std::move(value)};
    }
    /// Holds the value that `make` gives apart unless it is empty. The value is made in its
    /// place apart rather than moved there: most values that are made are not empty, and a part
    /// holds some dozens of strings, each of which a move would copy and clear.
    template<typename Make>
    static Camt053Rare madeBy(Make &&make)
    {
        Camt053Rare rare;
        rare.m_block = new Block{make()};
        if (rare.m_block->value == empty()) {
            delete rare.m_block;
            rare.m_block = nullptr;
        }
        return rare;
    }
    Camt053Rare(const Camt053Rare &other)
        : m_block(other.m_block)
    {
        if (m_block)
            m_block->references.fetch_add(1, std::memory_order_relaxed);
    }
    Camt053Rare(Camt053Rare &&other) noexcept
        : m_block(std::exchange(other.m_block, nullptr))
    {}
    Camt053Rare &operator=(Camt053Rare other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~Camt053Rare()
    {
        if (m_block && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_block;
    }

    /// What holding a part takes beside the record: the part, its count and the allocator's
    /// own bytes.
    static constexpr qint64 heldBytes = qint64(sizeof(T)) + 24;

    bool isPresent() const { return m_block != nullptr; }
    const T &get() const { return m_block ? m_block->value : empty(); }
    const T &operator*() const { return get(); }
    const T *operator->() const { return &get(); }
    operator const T &() const { return get(); }

    friend bool operator==(const Camt053Rare &left, const Camt053Rare &right)
    {
        if (left.m_block == right.m_block)
            return true;
        // A part is held only when it is not empty, so a held part never equals an absent one;
        // records are compared with empty ones often (a part or list entry that appeared but
        // held nothing is dropped), which would otherwise look at every string of the part.
        if (!left.m_block || !right.m_block)
            return false;
        return left.get() == right.get();
    }
    friend bool operator==(const Camt053Rare &left, const T &right) { return left.get() == right; }

private:
    struct Block {
        T value;
        std::atomic<int> references{1};
    };

    static const T &empty()
    {
        static const T value{};
        return value;
    }

    Block *m_block = nullptr;
};

/// Makes the held-apart parts of one place in a read and shares a part with the one made
/// before when they are equal: entry after entry gives the same bank transaction code, status,
/// own account and the same few banks, which then cost one pointer each.
template<typename T>
class Camt053RareSharer {
public:
    Camt053Rare<T> make(T value) const
    {
        if (!(m_last == value))
            m_last = Camt053Rare<T>(std::move(value));
        return m_last;
    }

private:
    mutable Camt053Rare<T> m_last;
};

/// The value of a lazily made reader (`XMLLazyDeserializer`), held apart when its element
/// appeared and absent otherwise; made or taken as `valueOf` has it.
template<typename Reader>
Camt053Rare<typename std::remove_const_t<Reader>::Element> rareValue(Reader &reader)
{
    using Value = typename std::remove_const_t<Reader>::Element;
    if (!reader.reader())
        return {};
    return Camt053Rare<Value>::madeBy([&reader] { return valueOf(reader); });
}

/// The same, shared with the part made before when equal (see `Camt053RareSharer`).
template<typename Reader>
Camt053Rare<typename std::remove_const_t<Reader>::Element>
rareValue(Reader &reader,
          const Camt053RareSharer<typename std::remove_const_t<Reader>::Element> &sharer)
{
    if (!reader.reader())
        return {};
    return sharer.make(valueOf(reader));
}

/// The credit or debit mark of a balance, a charge, a batch or a transaction.
enum class CreditDebitType { credit, debit };

/// "CRDT" and "DBIT", exactly; any other text is no mark.
std::optional<CreditDebitType> creditDebitTypeFromRawValue(QStringView rawValue);
QString rawValue(CreditDebitType type);
size_t qHash(CreditDebitType type, size_t seed = 0);

/// Reads "Amt", or another amount element named when it is made: its text and its "Ccy"
/// attribute. It passes nothing on.
class Camt053AmountDeserializer final : public XMLBasePartDeserializer<Camt053Amount> {
public:
    Camt053AmountDeserializer();
    explicit Camt053AmountDeserializer(QString key);

    const std::optional<QString> &currency() const { return m_currency; }
    void setCurrency(std::optional<QString> currency) { m_currency = std::move(currency); }
    const std::optional<QString> &numberString() const { return m_numberString; }
    void setNumberString(std::optional<QString> numberString)
    {
        m_numberString = std::move(numberString);
    }

    QStringView elementKey() const override { return m_key; }
    Camt053Amount makeElement() const override;
    Camt053Amount takeElement() override;
    bool didStartElement(QStringView name, const XMLAttributes &attributes) override;
    bool didEndElement(QStringView name, QStringView text) override;
    void reset() override
    {
        XMLBasePartDeserializer::reset();
        m_currency.reset();
        m_numberString.reset();
    }

private:
    /// The currency of a "Ccy" value as the parser gave it, or none.
    std::optional<QString> currencyText(const char *utf8);

    QString m_key;
    std::optional<QString> m_currency;
    std::optional<QString> m_numberString;
    /// The last currency made, kept across resets: it is no part of what the reader read.
    QString m_lastCurrency;
};

/// Base of a reader whose element may hold an amount itself, as the 2009 edition writes a deal
/// price or a discount: the element's own text and "Ccy" attribute, read beside what its
/// children read.
template<typename E>
class Camt053OwnAmountPartDeserializer : public XMLBasePartDeserializer<E> {
public:
    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        const bool own = XMLBasePartDeserializer<E>::didStartElement(name, attributes);
        if (own && this->m_depthCounter == 1) {
            if (std::optional<QString> currency = attributes.value(u"Ccy")) {
                this->chargeText(currency->size());
                m_own.currency = std::move(*currency);
            }
        }
        return own;
    }

    bool didEndElement(QStringView name, QStringView text) override
    {
        const bool finished = XMLBasePartDeserializer<E>::didEndElement(name, text);
        if (finished && !text.isEmpty()) {
            m_own.numberString = this->keptText(text);
            this->chargeText(text.size());
        }
        return finished;
    }

    void reset() override
    {
        XMLBasePartDeserializer<E>::reset();
        m_own = Camt053Amount();
    }

protected:
    /// The amount written in the element itself; empty when there is none.
    const Camt053Amount &ownAmount() const { return m_own; }

private:
    Camt053Amount m_own;
};

/// Reads "CdtDbtInd" through a text reader of its own; its own depth stays 0.
class Camt053CreditDebitType final
    : public XMLBasePartDeserializer<std::optional<CreditDebitType>> {
public:
    Camt053CreditDebitType();

    const XMLStringDeserializer &string() const { return m_string; }

    QStringView elementKey() const override { return u"CdtDbtInd"; }
    std::optional<CreditDebitType> makeElement() const override;
    bool didStartElement(QStringView name, const XMLAttributes &attributes) override;
    bool didEndElement(QStringView name, QStringView text) override;
    void reset() override
    {
        XMLBasePartDeserializer::reset();
        m_string.reset();
    }

private:
    XMLStringDeserializer m_string;
};

/// Reads a date element ("BookgDt", "ValDt") holding "Dt" or "DtTm" into a point in time.
///
/// "Dt" gives that day at 00:00 UTC. "DtTm" keeps its offset ("Z" is UTC, none is local time),
/// takes fractions of any length (to the millisecond) and reads "24:00:00" as the next day's
/// start. A "DtTm" that reads wins over "Dt"; a text that does not read is no date.
class Camt053DateDeserializer final : public XMLBasePartDeserializer<std::optional<QDateTime>> {
public:
    explicit Camt053DateDeserializer(QString key);

    /// An ISO 20022 ISODate as the start of that day in UTC.
    static std::optional<QDateTime> dateFromISODate(QStringView text);
    /// An ISO 20022 ISODateTime.
    static std::optional<QDateTime> dateFromISODateTime(QStringView text);

    QStringView elementKey() const override { return m_key; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    std::optional<QDateTime> makeElement() const override;

private:
    QString m_key;
    XMLStringDeserializer m_date;
    XMLStringDeserializer m_dateTime;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_date, &m_dateTime};
    // The texts of the last date made and the point in time they gave. Entry after entry books
    // on the same few days, and making a point in time (its offset above all) costs far more
    // than comparing two short texts; the point in time depends on nothing but the texts.
    // Kept across resets: it is no part of what the reader read.
    mutable QString m_lastDate;
    mutable QString m_lastDateTime;
    mutable std::optional<QDateTime> m_lastValue;
    mutable bool m_hasLast = false;
};

/// A code, or the bank's own text in place of one.
struct Camt053CodeOrProprietary {
    QString code;
    QString proprietary;

    friend bool operator==(const Camt053CodeOrProprietary &,
                           const Camt053CodeOrProprietary &) = default;
};

/// Reads "CdOrPrtry", or another element named when it is made that holds "Cd" or "Prtry".
///
/// Some codes are plain text in the older editions of the message and such a choice in the
/// newer ones (an entry's status, an address type): the element's own text, when it holds no
/// "Cd", is its code.
class Camt053CodeOrProprietaryDeserializer final
    : public XMLBasePartDeserializer<Camt053CodeOrProprietary> {
public:
    Camt053CodeOrProprietaryDeserializer();
    explicit Camt053CodeOrProprietaryDeserializer(QString key);

    QStringView elementKey() const override { return m_key; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053CodeOrProprietary makeElement() const override { return make(*this); }
    Camt053CodeOrProprietary takeElement() override { return make(*this); }
    bool didEndElement(QStringView name, QStringView text) override;
    void reset() override
    {
        XMLBasePartDeserializer::reset();
        m_text = QString();
    }

private:
    template<typename Self>
    static Camt053CodeOrProprietary make(Self &self)
    {
        if (self.m_code.element().isEmpty())
            return {self.m_text, valueOf(self.m_proprietary)};
        return {valueOf(self.m_code), valueOf(self.m_proprietary)};
    }

    QString m_key;
    XMLStringDeserializer m_code;
    XMLStringDeserializer m_proprietary;
    QString m_text;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_code, &m_proprietary};
};

/// The type of a referred document or of a creditor reference.
struct Camt053Type {
    Camt053CodeOrProprietary code;

    friend bool operator==(const Camt053Type &, const Camt053Type &) = default;
};

/// Reads "Tp" with its code and, for the referred document and creditor reference types, the
/// issuer of that code (see `issuer`).
class Camt053TypeDeserializer final : public XMLBasePartDeserializer<Camt053Type> {
public:
    Camt053TypeDeserializer();

    /// The issuer of the type ("Issr" inside "Tp"), which the value of its parent keeps.
    const QString &issuer() const { return m_issuer.element(); }

    QStringView elementKey() const override { return u"Tp"; }
    std::span<XMLPartDeserializerMethods *const> childDeserializers() const override
    {
        return m_children;
    }
    Camt053Type makeElement() const override { return {m_code.makeElement()}; }
    Camt053Type takeElement() override { return {m_code.takeElement()}; }

private:
    Camt053CodeOrProprietaryDeserializer m_code;
    XMLStringDeserializer m_issuer;
    std::array<XMLPartDeserializerMethods *, 2> m_children{&m_code, &m_issuer};
};

} // namespace tarnwick
