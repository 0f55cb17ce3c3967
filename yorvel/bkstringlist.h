#pragma once

#include "yorvel_export.h"

#include <platform/expected.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tarnwick::platform {
class KeyedDecoder;
class KeyedEncoder;
} // namespace tarnwick::platform

namespace yorvel {

/// A text of several lines with an optional limit on their number and width, as a payment's
/// message is kept.
class YORVEL_EXPORT BKStringList {
public:
    /// No line at that index.
    struct Error {
        qsizetype line = 0;
        /// "There is no line 3."
        QString text() const;
        friend bool operator==(const Error &, const Error &) = default;
    };

    BKStringList() = default;
    explicit BKStringList(const std::optional<QString> &string, std::uint32_t maxLines = 0,
                          std::uint32_t maxWidth = 0);

    /// The lines joined with line breaks; "" without lines.
    QString string() const;
    /// Splits at the line breaks, at most `maxLines` + 1 times (only once without a limit); the
    /// rest, with any line breaks it still holds, is the last line. Then wraps when `maxWidth` is
    /// set. No text leaves no lines.
    void setString(const std::optional<QString> &string);

    qsizetype lineCount() const { return m_list.size(); }
    tarnwick::platform::Expected<QString, Error> stringAtLine(qsizetype index) const;

    /// No line wider than `maxWidth` and no more lines than `maxLines`, where they are set.
    bool isValid() const;
    /// The same limits and the same joined text.
    bool isEqualToStringList(const BKStringList &other) const;

    /// Breaks every line wider than `maxWidth` at its last blank or tab within the width (or just
    /// before the width when there is none) and puts the rest in front of the next line.
    void wrap();

    const QStringList &list() const { return m_list; }
    void setList(const QStringList &list) { m_list = list; }
    std::uint32_t maxLines() const { return m_maxLines; }
    void setMaxLines(std::uint32_t maxLines) { m_maxLines = maxLines; }
    std::uint32_t maxWidth() const { return m_maxWidth; }
    void setMaxWidth(std::uint32_t maxWidth) { m_maxWidth = maxWidth; }

    /// Reads the archived keys; the stored lines are taken unchanged.
    void decode(tarnwick::platform::KeyedDecoder &decoder);
    void encode(tarnwick::platform::KeyedEncoder &encoder) const;

    QString description() const;

    friend bool operator==(const BKStringList &, const BKStringList &) = default;

private:
    QStringList m_list;
    std::uint32_t m_maxLines = 0;
    std::uint32_t m_maxWidth = 0;
};

} // namespace yorvel
