#pragma once

#include "yorvel_export.h"

#include <platform/expected.h>

#include <QString>

#include <cstdint>
#include <limits>

namespace tarnwick::platform {
class KeyedDecoder;
class KeyedEncoder;
} // namespace tarnwick::platform

namespace yorvel {

/// Hands out the keys of a table: one more than the last, from the minimum again after the
/// maximum when it wraps.
class YORVEL_EXPORT BKSequence {
public:
    enum class Error { maximumValueReached };

    BKSequence() = default;
    BKSequence(std::int64_t minValue, std::int64_t maxValue, std::int64_t startValue, bool wrap);

    /// The next value; at the maximum of a sequence that does not wrap, an error and no change.
    tarnwick::platform::Expected<std::int64_t, Error> nextValue();
    std::int64_t lastValue() const { return m_currentValue; }

    std::int64_t minValue() const { return m_minValue; }
    void setMinValue(std::int64_t value) { m_minValue = value; }
    std::int64_t maxValue() const { return m_maxValue; }
    void setMaxValue(std::int64_t value) { m_maxValue = value; }
    bool wrap() const { return m_wrap; }
    void setWrap(bool wrap) { m_wrap = wrap; }

    /// Reads the archived keys; a key that is absent reads as 0 or NO, the maximum too.
    void decode(tarnwick::platform::KeyedDecoder &decoder);
    void encode(tarnwick::platform::KeyedEncoder &encoder) const;

    QString description() const;

    friend bool operator==(const BKSequence &, const BKSequence &) = default;

private:
    std::int64_t m_currentValue = 0;
    bool m_wrap = false;
    std::int64_t m_minValue = 0;
    std::int64_t m_maxValue = std::numeric_limits<std::int64_t>::max();
};

YORVEL_EXPORT QString describe(BKSequence::Error error);

} // namespace yorvel
