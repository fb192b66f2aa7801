#pragma once

#include <QByteArray>
#include <QString>

#include <libical/ical.h>

#include <memory>

// Owns one libical component (with everything inside it) and frees it once; the C API's
// pointers stay visible through get() for the calls this class does not wrap.
class IcalComponent
{
public:
    IcalComponent() = default;
    explicit IcalComponent(icalcomponent *component)
        : m_component(component)
    {
    }
    explicit IcalComponent(icalcomponent_kind kind)
        : m_component(icalcomponent_new(kind))
    {
    }

    // The first component of an iCalendar text, or a null one when there is none.
    static IcalComponent parse(const QByteArray &text);

    icalcomponent *get() const { return m_component.get(); }
    explicit operator bool() const { return bool(m_component); }
    icalcomponent_kind kind() const;
    // The iCalendar text, folded and escaped by libical.
    QByteArray text() const;
    // Hands the component to a libical call that takes it over.
    icalcomponent *release() { return m_component.release(); }

    // libical's strings are UTF-8, and a missing one is empty.
    static QString toQString(const char *text) { return QString::fromUtf8(text); }

private:
    struct Free
    {
        void operator()(icalcomponent *component) const { icalcomponent_free(component); }
    };
    std::unique_ptr<icalcomponent, Free> m_component;
};
