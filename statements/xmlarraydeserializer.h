#pragma once

#include "xmlpartdeserializer.h"

#include <QList>

#include <functional>
#include <memory>

namespace tarnwick {

/// Reads a repeated element: every occurrence gets a fresh reader of kind `T`.
///
/// The value of an occurrence is made at its end tag and its reader is freed at once, so that a
/// long list costs the memory of its values only. With an element handler the values go to the
/// handler instead and are not kept, which lets a statement of any size read in bounded memory.
template<XMLInitializablePartDeserializer T>
class XMLArrayDeserializer final : public XMLPartDeserializer<QList<typename T::Element>> {
public:
    using ItemElement = typename T::Element;
    using ElementHandler = std::function<void(ItemElement element)>;
    using Preparation = std::function<void(T &deserializer)>;

    XMLArrayDeserializer() = default;

    /// The values of the finished occurrences, in document order.
    const QList<ItemElement> &elements() const { return m_elements; }
    /// The reader of the occurrence now being read, or none.
    T *tempDeserializer() const { return m_tempDeserializer.get(); }

    /// Hands every finished value to `handler` in place of keeping it.
    void setElementHandler(ElementHandler handler) { m_elementHandler = std::move(handler); }
    /// Runs on every fresh reader before it sees its first event.
    void setPreparation(Preparation preparation) { m_preparation = std::move(preparation); }

    QList<ItemElement> makeElement() const override { return m_elements; }

    bool didStartElement(QStringView name, const XMLAttributes &attributes) override
    {
        if (!m_tempDeserializer) {
            // Default-initialised: value-initialising would first zero the whole reader tree.
            m_tempDeserializer = std::make_unique_for_overwrite<T>();
            m_tempDeserializer->prepareEventFilter();
            m_tempDeserializer->setBudget(this->m_budget);
            m_opened = false;
            if (m_preparation)
                m_preparation(*m_tempDeserializer);
        }
        if (!m_tempDeserializer->mayTake(name))
            return false;
        const bool own = m_tempDeserializer->didStartElement(name, attributes);
        if (own && !m_opened) {
            // What the occurrence charges from here on is its own: the reader may have waited
            // through other elements, whose charges stay.
            m_opened = true;
            m_mark = this->m_budget ? this->m_budget->used() : 0;
        }
        return own;
    }

    bool didEndElement(QStringView name, QStringView text) override
    {
        if (!m_tempDeserializer || !m_tempDeserializer->mayTake(name))
            return false;
        if (!m_tempDeserializer->didEndElement(name, text))
            return false;
        ItemElement element = m_tempDeserializer->makeElement();
        m_tempDeserializer.reset();
        if (m_elementHandler) {
            m_elementHandler(std::move(element));
            if (this->m_budget)
                this->m_budget->rewind(m_mark);
        } else {
            // Charged by capacity: a growing list holds room for more values than it has.
            const qsizetype capacity = m_elements.capacity();
            m_elements.append(std::move(element));
            if (this->m_budget) {
                this->m_budget->charge(qint64(m_elements.capacity() - capacity) *
                                       qint64(sizeof(ItemElement)));
            }
        }
        return true;
    }

private:
    QList<ItemElement> m_elements;
    std::unique_ptr<T> m_tempDeserializer;
    ElementHandler m_elementHandler;
    Preparation m_preparation;
    qint64 m_mark = 0;
    bool m_opened = false;
};

} // namespace tarnwick
