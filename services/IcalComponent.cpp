/*
 * Turns iCalendar text into an owned libical component and back, an empty input giving an empty
 * result.
 */
#include "IcalComponent.h"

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
    // The _r call returns a malloc'd copy that is ours to free.
    char *text = icalcomponent_as_ical_string_r(m_component.get());
    QByteArray result(text);
    std::free(text);
    return result;
}
