/*
 * Counts through a range of 64-bit integers and moves that state to and from a keyed archive. The
 * counter holds the value handed out last, so a new value comes from stepping first and returning
 * afterwards. One table of keys serves both directions: decoding clears the object and lets the
 * entries fill it, encoding reads the same entries through the getters.
 */
#include "bksequence.h"

#include "archivekeys.h"

using namespace Qt::StringLiterals;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

// The keys are written and read as 64-bit integers, in this order.
constexpr ArchiveKey<BKSequence> sequenceKeys[] = {
    {u"MinValue",
     [](BKSequence &s, KeyedDecoder &d, QStringView k) { s.setMinValue(d.decodeInt64(k)); },
     [](const BKSequence &s, KeyedEncoder &e, QStringView k) { e.encodeInt64(k, s.minValue()); }},
    {u"MaxValue",
     [](BKSequence &s, KeyedDecoder &d, QStringView k) { s.setMaxValue(d.decodeInt64(k)); },
     [](const BKSequence &s, KeyedEncoder &e, QStringView k) { e.encodeInt64(k, s.maxValue()); }},
    {u"CurrentValue",
     [](BKSequence &s, KeyedDecoder &d, QStringView k) {
         // The current value has no setter, so the object is rebuilt around the decoded one, and
         // the limits read before it must be carried over.
         s = BKSequence(s.minValue(), s.maxValue(), d.decodeInt64(k), s.wrap());
     },
     [](const BKSequence &s, KeyedEncoder &e, QStringView k) { e.encodeInt64(k, s.lastValue()); }},
    {u"Wrap", [](BKSequence &s, KeyedDecoder &d, QStringView k) { s.setWrap(d.decodeBool(k)); },
     [](const BKSequence &s, KeyedEncoder &e, QStringView k) { e.encodeBool(k, s.wrap()); }},
};

} // namespace

BKSequence::BKSequence(std::int64_t minValue, std::int64_t maxValue, std::int64_t startValue,
                       bool wrap)
    : m_currentValue(startValue)
    , m_wrap(wrap)
    , m_minValue(minValue)
    , m_maxValue(maxValue)
{}

tarnwick::platform::Expected<std::int64_t, BKSequence::Error> BKSequence::nextValue()
{
    // With a range of 1 to 3 and a current value of 3, a wrapping sequence gives 1 next.
    if (m_currentValue == m_maxValue) {
        // The counter is left alone here, so further calls fail the same way until the limits or
        // the wrap flag change.
        if (!m_wrap)
            return tarnwick::platform::Unexpected(Error::maximumValueReached);
        m_currentValue = m_minValue;
        return m_currentValue;
    }
    // A current value above the maximum (only a damaged archive holds one) would otherwise
    // count past the largest 64-bit value.
    if (m_currentValue == std::numeric_limits<std::int64_t>::max())
        return tarnwick::platform::Unexpected(Error::maximumValueReached);
    // Stepping comes first: a current value of 0 gives 1.
    return ++m_currentValue;
}

void BKSequence::decode(KeyedDecoder &decoder)
{
    *this = BKSequence(0, 0, 0, false);
    decodeKeys<BKSequence>(*this, decoder, sequenceKeys);
}

void BKSequence::encode(KeyedEncoder &encoder) const
{
    encodeKeys<BKSequence>(*this, encoder, sequenceKeys);
}

QString BKSequence::description() const
{
    return u"<BKSequence: 0x%1>\n   \tminValue:%2\n   \tmaxValue:%3\n   \tcurrentValue:%4\n   \twrap:%5\n"_s
        .arg(QString::number(reinterpret_cast<quintptr>(this), 16))
        .arg(m_minValue)
        .arg(m_maxValue)
        .arg(m_currentValue)
        .arg(m_wrap ? 1 : 0);
}

QString describe(BKSequence::Error error)
{
    switch (error) {
    case BKSequence::Error::maximumValueReached:
        return u"Maximum value of sequence reached."_s;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace yorvel
