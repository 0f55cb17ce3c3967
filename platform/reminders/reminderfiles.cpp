#include "reminderfiles.h"

#include "remindertodo.h"

#include <platform/clock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {

namespace {

const char *const titleProperty = "X-WR-CALNAME";
const char *const ownerProperty = "X-TARNWICK-DOCUMENT";

struct ComponentDeleter {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

QString xProperty(icalcomponent *component, const char *name)
{
    for (icalproperty *property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        if (qstrcmp(icalproperty_get_x_name(property), name) == 0)
            return QString::fromUtf8(icalproperty_get_x(property));
    }
    return {};
}

void addXProperty(icalcomponent *component, const char *name, const QString &value)
{
    icalproperty *property = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

std::optional<ReminderList> readList(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Component calendar(icalparser_parse_string(file.readAll().constData()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT)
        return std::nullopt;
    ReminderList list{fileName,
                      xProperty(calendar.get(), titleProperty),
                      xProperty(calendar.get(), ownerProperty),
                      {}};
    for (icalcomponent *todo =
             icalcomponent_get_first_component(calendar.get(), ICAL_VTODO_COMPONENT);
         todo; todo = icalcomponent_get_next_component(calendar.get(), ICAL_VTODO_COMPONENT))
        list.reminders.append(reminders::readTodo(todo));
    return list;
}

// The longest file name the folder takes, in bytes; most file systems take 255.
qsizetype nameLimit(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 && limit < 255 ? qsizetype(limit) : 255;
}

// The room a name needs beyond its title: " 99999", ".ics" and the ".new" of its next write.
constexpr qsizetype nameSuffixRoom = 16;

// A file name the title can give on any file system: no folder separators, no control
// characters, no leading dot, and no longer in UTF-8 than \a bytes, cut between characters.
QString fileNameOf(const QString &title, qsizetype bytes)
{
    QString name;
    for (const QChar character : title) {
        if (character.category() != QChar::Other_Control)
            name.append(character);
    }
    name = name.simplified();
    constexpr QStringView forbidden = u"/\\:*?\"<>|";
    for (QChar &character : name) {
        if (forbidden.contains(character))
            character = u'_';
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    QByteArray encoded = name.toUtf8();
    if (encoded.size() > bytes) {
        qsizetype end = bytes;
        // Back to the start of the character the limit falls in.
        while (end > 0 && (uchar(encoded.at(end)) & 0xC0) == 0x80)
            --end;
        encoded.truncate(end);
        name = QString::fromUtf8(encoded).trimmed();
    }
    return name.isEmpty() ? u"Reminders"_s : name;
}

// The document's path and the list's title as the file keeps them: a control character (a
// carriage return in a folder's name) would not come back as written, and the list would not
// be found again. Such a text is kept with its control characters, and its "%", as "%" and two
// hex digits; any other text as it is, as files written before keep it.
QString storedForm(const QString &text)
{
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar character) {
        return character.category() == QChar::Other_Control;
    });
    if (plain)
        return text;
    QString stored;
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control || character == u'%')
            stored += u'%' + QString::number(character.unicode(), 16).rightJustified(2, u'0');
        else
            stored += character;
    }
    return stored;
}

} // namespace

ReminderFiles::ReminderFiles(const QString &folder)
    : m_folder(folder)
{}

QList<ReminderList> ReminderFiles::lists() const
{
    QList<ReminderList> found;
    const QDir folder(m_folder);
    for (const QString &name : folder.entryList({u"*.ics"_s}, QDir::Files, QDir::Name)) {
        if (std::optional<ReminderList> list = readList(folder.filePath(name)))
            found.append(std::move(*list));
    }
    return found;
}

std::optional<ReminderList> ReminderFiles::find(const QString &title, const QString &owner) const
{
    for (const ReminderList &list : lists()) {
        if (owner.isEmpty() ? (list.owner.isEmpty() && list.title == storedForm(title))
                            : list.owner == storedForm(owner))
            return list;
    }
    return std::nullopt;
}

QString ReminderFiles::newFileName(const QString &title) const
{
    // Named after the title, so that the user finds the document's file to subscribe to; a
    // document of the same name elsewhere gets the next free number.
    const QDir folder(m_folder);
    const QString base = fileNameOf(title, nameLimit(m_folder) - nameSuffixRoom);
    QString name = base + u".ics"_s;
    for (int number = 2; QFileInfo::exists(folder.filePath(name)); ++number)
        name = base + u' ' + QString::number(number) + u".ics"_s;
    return folder.filePath(name);
}

Expected<QString, ReminderError> ReminderFiles::write(const QString &title, const QString &owner,
                                                      const QList<Reminder> &reminders)
{
    if (!QDir().mkpath(m_folder))
        return Unexpected(ReminderError{ReminderError::Code::CannotCreateFolder, m_folder});
    const std::optional<ReminderList> existing = find(title, owner);
    const QString fileName = existing ? existing->fileName : newFileName(title);

    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Brevandor//Tarnwick//EN"));
    addXProperty(calendar.get(), titleProperty, storedForm(title));
    if (!owner.isEmpty())
        addXProperty(calendar.get(), ownerProperty, storedForm(owner));
    const QDateTime stamp = Clock::now();
    const QString key = listKey(title, owner);
    for (const Reminder &reminder : reminders)
        icalcomponent_add_component(
            calendar.get(),
            reminders::makeTodo(reminder, reminderUid(key, reminder.due.toLocalTime().date()),
                                stamp));
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray content(text);
    icalmemory_free_buffer(text);

    // Written beside the list and renamed over it: the one step that makes the new list seen.
    const QString temporary = fileName + u".new"_s;
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.close();
        if (QFileInfo(temporary).isFile())
            QFile::remove(temporary);
        return Unexpected(ReminderError{ReminderError::Code::CannotWrite, m_folder});
    }
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(temporary);
        return Unexpected(ReminderError{ReminderError::Code::CannotReplace, m_folder});
    }
    return fileName;
}

void ReminderFiles::replace(const QString &title, const QString &owner,
                            const QList<Reminder> &reminders, Completion done)
{
    const auto written = write(title, owner, reminders);
    if (!done)
        return;
    if (written)
        done({});
    else
        done(Unexpected(written.error()));
}

} // namespace tarnwick::platform
