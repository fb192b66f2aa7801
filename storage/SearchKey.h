#pragma once

#include <QString>

// The form in which texts are searched: what the user typed and what is stored are both
// brought to it, and a search is a plain substring test between the two forms.
class SearchKey
{
public:
    // Compatibility decomposition, case folding (ß as "ss"), combining marks removed, the
    // dotless i as i, and control characters as spaces. "Müller", "MÜLLER" and "Muller" all
    // give "muller"; "Café ﬁnal" gives "cafe final".
    static QString fold(const QString &text);

    // Joins the keys of several texts into one: the separator is a control character, which
    // no folded text holds, so that no search finds a text across two of them.
    static QChar separator() { return QChar(0x1f); }
};
