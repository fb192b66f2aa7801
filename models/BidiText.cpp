/*
 * Wraps a text in two invisible Unicode marks, making it two characters longer, and returns empty
 * text unchanged.
 */
#include "BidiText.h"

namespace BidiText {

QString isolate(const QString &text)
{
    if (text.isEmpty())
        return text;
    static const QChar firstStrongIsolate(0x2068);
    static const QChar popDirectionalIsolate(0x2069);
    QString out;
    out.reserve(text.size() + 2);
    out += firstStrongIsolate;
    out += text;
    out += popDirectionalIsolate;
    return out;
}

} // namespace BidiText
