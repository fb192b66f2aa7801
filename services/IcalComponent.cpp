/*
 * Wraps a libical component tree under one owner: parsing and text output convert between it and
 * bytes, and children can move from one tree to another without being copied.
 */
#include "IcalComponent.h"

#include <QList>

#include <cstdlib>

IcalComponent IcalComponent::parse(const QByteArray &text)
{
    if (text.isEmpty())
        return {};
    return IcalComponent(icalparser_parse_string(text.constData()));
}

icalcomponent_kind IcalComponent::kind() const
{
    return m_component ? icalcomponent_isa(m_component.get()) : ICAL_NO_COMPONENT;
}

QByteArray IcalComponent::text() const
{
    if (!m_component)
        return {};
    // The _r variant returns memory the caller owns, so it is freed once QByteArray has copied it.
    char *text = icalcomponent_as_ical_string_r(m_component.get());
    QByteArray result(text);
    std::free(text);
    return result;
}

void IcalComponent::takeChildrenOf(IcalComponent &other)
{
    icalcomponent *from = other.get();
    if (!from || !m_component)
        return;
    // Collected first: removing while iterating would move libical's cursor.
    QList<icalproperty *> properties;
    for (icalproperty *p = icalcomponent_get_first_property(from, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(from, ICAL_ANY_PROPERTY))
        properties.append(p);
    QList<icalcomponent *> components;
    for (icalcomponent *c = icalcomponent_get_first_component(from, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(from, ICAL_ANY_COMPONENT))
        components.append(c);
    // Removing only detaches a property, without freeing it, so the same pointer can be added to
    // the new parent; the order matters because it has one parent at a time.
    for (icalproperty *p : std::as_const(properties)) {
        icalcomponent_remove_property(from, p);
        icalcomponent_add_property(m_component.get(), p);
    }
    for (icalcomponent *c : std::as_const(components)) {
        icalcomponent_remove_component(from, c);
        icalcomponent_add_component(m_component.get(), c);
    }
}
