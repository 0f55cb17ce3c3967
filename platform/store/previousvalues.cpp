/*
 * Keeps the noted values as one growing sequence of entries, in which each entry points back to
 * the same object's entry before it, while a hash holds the end of every chain. Reading follows a
 * chain backwards and noting adds to its end. Copies share the storage until one of them changes
 * it.
 */
#include "previousvalues.h"

#include "managedobject.h"

namespace tarnwick::platform {

std::uint32_t PreviousValues::lastOf(const ManagedObject *object) const
{
    return m_data ? m_data->last.value(object, none) : none;
}

QVariantMap PreviousValues::value(const ManagedObject *object) const
{
    // A property occurs once per chain, since `insertIfAbsent` looks before it appends, so walking
    // from latest to earliest overwrites nothing.
    QVariantMap values;
    for (std::uint32_t index = lastOf(object); index != none;) {
        const Entry &entry = m_data->at(index);
        if (entry.value.metaType() == QMetaType::fromType<UnreadListBefore>()) {
            const auto &unread = *static_cast<const UnreadListBefore *>(entry.value.constData());
            values.insert(entry.property->name,
                          QVariant::fromValue(object->listBefore(*entry.property, unread.added)));
        } else {
            values.insert(entry.property->name, entry.value);
        }
        index = entry.earlier;
    }
    return values;
}

bool PreviousValues::contains(const ManagedObject *object) const
{
    return lastOf(object) != none;
}

bool PreviousValues::contains(const ManagedObject *object,
                              const PropertyDescription &property) const
{
    return isNoted(lastOf(object), property);
}

bool PreviousValues::isNoted(std::uint32_t last, const PropertyDescription &property) const
{
    for (std::uint32_t index = last; index != none;) {
        const Entry &entry = m_data->at(index);
        if (entry.property == &property)
            return true;
        index = entry.earlier;
    }
    return false;
}

void PreviousValues::append(const ManagedObject *object, std::uint32_t last,
                            const PropertyDescription &property, const QVariant &previous)
{
    // A copy keeps the entries where they were, so `last` holds in it too.
    Data &data = detach();
    const std::uint32_t index = data.count;
    // Index 256 is the first of the second block: 256 % 256 is 0, so a block is added before `at`
    // reaches into it.
    if (index % blockSize == 0)
        data.blocks.push_back(std::make_unique<Entry[]>(blockSize));
    data.at(index) = {&property, last, previous};
    data.last.insert(object, index);
    ++data.count;
}

PreviousValues::Data &PreviousValues::detach()
{
    if (!m_data) {
        m_data = std::make_shared<Data>();
    } else if (m_data.use_count() > 1) {
        // Entries are copied to the same indices, including those of objects dropped by
        // `keepOnly`, because the chains refer to each other by index.
        auto copy = std::make_shared<Data>();
        copy->last = m_data->last;
        copy->count = m_data->count;
        for (std::uint32_t block = 0; block * blockSize < m_data->count; ++block) {
            copy->blocks.push_back(std::make_unique<Entry[]>(blockSize));
            for (std::uint32_t i = 0; i < blockSize && block * blockSize + i < m_data->count; ++i)
                copy->blocks.back()[i] = m_data->blocks[block][i];
        }
        m_data = std::move(copy);
    }
    return *m_data;
}

} // namespace tarnwick::platform
