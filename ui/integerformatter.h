#pragma once

#include <rules/textformatter.h>

#include <optional>

namespace tarnwick {

/// Takes only whole numbers within optional bounds. While typing only the maximum counts, so that
/// a number below the minimum can be typed on the way to a larger one.
class IntegerFormatter final : public TextFormatter {
public:
    std::optional<qint64> minimum() const { return m_minimum; }
    void setMinimum(std::optional<qint64> minimum) { m_minimum = minimum; }
    std::optional<qint64> maximum() const { return m_maximum; }
    void setMaximum(std::optional<qint64> maximum) { m_maximum = maximum; }

    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    std::optional<QVariant> objectValue(const QString &text) const override;
    PartialCheck isPartialStringValid(const QString &proposed) const override;

private:
    std::optional<qint64> m_minimum;
    std::optional<qint64> m_maximum;
};

} // namespace tarnwick
