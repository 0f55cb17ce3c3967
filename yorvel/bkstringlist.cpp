/*
 * Keeps a text as separate lines, splits and wraps it to optional limits and archives the result.
 * Setting the text splits it and then wraps it, while decoding stores the lines directly, so
 * archived lines are neither split nor wrapped again. A limit of 0 means that there is none. The
 * line limit steers the splitting but does not cut the text, so a list may exceed it; the validity
 * check is what tells.
 */
#include "bkstringlist.h"

#include "archivekeys.h"

#include <limits>

using namespace Qt::StringLiterals;
using tarnwick::platform::ArchivedArray;
using tarnwick::platform::KeyedArchive;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

std::uint32_t decodeLimit(KeyedDecoder &decoder, QStringView key)
{
    // The range is tested on the wide type, because the cast would turn -1 into 4294967295.
    const std::int64_t value = decoder.decodeInteger(key);
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
        decoder.fail(KeyedArchive::Code::badValue);
        return 0;
    }
    return static_cast<std::uint32_t>(value);
}

constexpr ArchiveKey<BKStringList> stringListKeys[] = {
    {u"MaxLines",
     [](BKStringList &s, KeyedDecoder &d, QStringView k) { s.setMaxLines(decodeLimit(d, k)); },
     [](const BKStringList &s, KeyedEncoder &e, QStringView k) {
         e.encodeInteger(k, s.maxLines());
     }},
    {u"MaxWidth",
     [](BKStringList &s, KeyedDecoder &d, QStringView k) { s.setMaxWidth(decodeLimit(d, k)); },
     [](const BKStringList &s, KeyedEncoder &e, QStringView k) {
         e.encodeInteger(k, s.maxWidth());
     }},
    {u"List",
     [](BKStringList &s, KeyedDecoder &d, QStringView k) {
         QStringList lines;
         // An absent list is read as an empty one.
         for (const std::any &line : d.decodeObjectOf<ArchivedArray>(k).value_or(ArchivedArray())) {
             const QString *text = std::any_cast<QString>(&line);
             if (!text) {
                 // One entry that is not a string rejects the whole list; returning here keeps a
                 // partly read one from being stored.
                 d.fail(KeyedArchive::Code::badValue);
                 return;
             }
             lines.append(*text);
         }
         s.setList(lines);
     },
     [](const BKStringList &s, KeyedEncoder &e, QStringView k) {
         e.encodeObject(k, ArchivedArray(s.list().cbegin(), s.list().cend()));
     }},
};

} // namespace

QString BKStringList::Error::text() const
{
    return u"There is no line %1."_s.arg(line);
}

BKStringList::BKStringList(const std::optional<QString> &string, std::uint32_t maxLines,
                           std::uint32_t maxWidth)
    : m_maxLines(maxLines)
    , m_maxWidth(maxWidth)
{
    // Only a hint for the allocation, capped so that a huge limit reserves little: 5 reserves 5,
    // while 5000 and 0 reserve 100.
    m_list.reserve(maxLines == 0 ? 100 : qsizetype(std::min<std::uint32_t>(maxLines, 100)));
    // Must come after both limits are set, since splitting and wrapping read them.
    setString(string);
}

QString BKStringList::string() const
{
    return m_list.join(u'\n');
}

void BKStringList::setString(const std::optional<QString> &string)
{
    m_list.clear();
    if (!string)
        return;
    QString rest = *string;
    // The test comes before each split: with a limit of N lines, N + 1 are split off; without a
    // limit only the first. Stored messages rely on this.
    qsizetype lineBreak = rest.indexOf(u'\n');
    // With a limit of 2, "a\nb\nc\nd\ne" becomes "a", "b", "c" and "d\ne". Without a limit,
    // "a\nb\nc" becomes "a" and "b\nc".
    while (lineBreak >= 0 && m_list.size() <= qsizetype(m_maxLines)) {
        m_list.append(rest.left(lineBreak));
        rest.remove(0, lineBreak + 1);
        lineBreak = rest.indexOf(u'\n');
    }
    // Runs for an empty text too, which therefore gives one empty line, unlike no text at all.
    m_list.append(rest);
    if (m_maxWidth != 0)
        wrap();
}

tarnwick::platform::Expected<QString, BKStringList::Error>
BKStringList::stringAtLine(qsizetype index) const
{
    if (index < 0 || index >= m_list.size())
        return tarnwick::platform::Unexpected(Error{index});
    return m_list.at(index);
}

bool BKStringList::isValid() const
{
    if (m_maxWidth != 0) {
        for (const QString &line : m_list) {
            // The width counts UTF-16 code units, so a character outside the basic plane counts as
            // two.
            if (line.size() > qsizetype(m_maxWidth))
                return false;
        }
    }
    return m_maxLines == 0 || m_list.size() <= qsizetype(m_maxLines);
}

bool BKStringList::isEqualToStringList(const BKStringList &other) const
{
    // Where the breaks lie in the list does not matter: the one line "a\nb" equals the two lines
    // "a" and "b" here, but not under operator==.
    return m_maxLines == other.m_maxLines && m_maxWidth == other.m_maxWidth &&
           string() == other.string();
}

void BKStringList::wrap()
{
    const qsizetype width = m_maxWidth;
    if (width == 0)
        return;
    // The size is read anew on each pass, because an appended rest becomes a line that may itself
    // need wrapping.
    for (qsizetype index = 0; index < m_list.size(); ++index) {
        const QString line = m_list.at(index);
        if (line.size() <= width)
            continue;
        // At a width of 5, "ab cd ef" is searched backwards from index 4 and breaks at index 2,
        // giving "ab" and "cd ef". The blank itself is dropped.
        qsizetype blank = width - 1;
        while (blank >= 0 && line.at(blank) != u' ' && line.at(blank) != u'\t')
            --blank;
        QString head;
        QString rest;
        if (blank >= 0) {
            head = line.left(blank);
            rest = line.mid(blank + 1);
        } else {
            // Cutting just before the width keeps nothing at a width of 1, and the same line
            // would then be wrapped again and again; keep at least one character.
            const qsizetype cut = std::max<qsizetype>(width - 1, 1);
            head = line.left(cut);
            rest = line.mid(cut);
        }
        m_list[index] = head;
        // The rest moves into the following line, which is checked on the next pass, so one long
        // line can shift the breaks of those after it.
        if (index + 1 < m_list.size())
            m_list[index + 1] = rest + u' ' + m_list.at(index + 1);
        else
            m_list.append(rest);
    }
}

void BKStringList::decode(KeyedDecoder &decoder)
{
    *this = BKStringList();
    decodeKeys<BKStringList>(*this, decoder, stringListKeys);
}

void BKStringList::encode(KeyedEncoder &encoder) const
{
    encodeKeys<BKStringList>(*this, encoder, stringListKeys);
}

QString BKStringList::description() const
{
    // The text goes in last, because each chained arg() would also replace markers such as %4
    // inside text already inserted.
    return u"<BKStringList: 0x%1>\n   \tmaxLines:%2\n   \tmaxWidth:%3\n   \tstring:%4\n"_s
        .arg(QString::number(reinterpret_cast<quintptr>(this), 16))
        .arg(m_maxLines)
        .arg(m_maxWidth)
        .arg(string());
}

} // namespace yorvel
