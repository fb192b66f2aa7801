#include "SearchKey.h"

#include <QList>

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Most stored texts are plain ASCII; they skip the Unicode tables.
QString foldAscii(const QString &text)
{
    QString key = text;
    for (QChar &c : key) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(u + 0x20);
        else if (u < 0x20 || u == 0x7f)
            c = QLatin1Char(' ');
    }
    return key;
}

void append(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

} // namespace

QString SearchKey::fold(const QString &text)
{
    // Never a null string, which would bind as NULL: a key that is not made yet.
    if (text.isEmpty())
        return QString(QLatin1String(""));
    if (isAscii(text))
        return foldAscii(text);
    // Folding can yield characters that decompose further (a capital with a mark folds to a
    // precomposed small one), hence the second decomposition.
    const QString folded = text.normalized(QString::NormalizationForm_KD)
                               .toCaseFolded()
                               .normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(folded.size());
    const QList<uint> points = folded.toUcs4();
    for (const uint point : points) {
        const char32_t c = point;
        switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing: continue;
        case QChar::Other_Control: key += QLatin1Char(' '); continue;
        default: break;
        }
        if (c == U'\u00df' || c == U'\u1e9e') {
            // Simple case folding keeps ß; full folding, which a user who types "strasse"
            // expects, gives "ss".
            key += QLatin1String("ss");
        } else if (c == U'\u0131') {
            // Turkish text in capitals writes ı as I: both must find each other.
            key += QLatin1Char('i');
        } else {
            append(key, c);
        }
    }
    return key;
}
