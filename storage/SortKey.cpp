#include "SortKey.h"

#include "Logging.h"

#include <QLocale>
#include <QVarLengthArray>

#include <unicode/ucol.h>

#include <memory>

namespace {

struct CollatorClose
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};

// ICU is what QCollator uses on this platform, with the same settings, so that the order of
// the keys is the order QCollator gives; QCollator itself does not hand out the key bytes.
class Collator
{
public:
    // One per thread: an ICU collator must not be used by two threads at once.
    static Collator &current()
    {
        thread_local Collator collator;
        const QString name = QLocale().name();
        if (name != collator.m_locale)
            collator.open(name);
        return collator;
    }

    QByteArray key(const QString &text) const
    {
        if (!m_collator)
            return codeUnits(text);
        QVarLengthArray<uint8_t, 256> buffer(256);
        const auto *units = reinterpret_cast<const UChar *>(text.utf16());
        int length = ucol_getSortKey(m_collator.get(), units, int(text.size()), buffer.data(),
                                     int(buffer.size()));
        if (length > buffer.size()) {
            buffer.resize(length);
            length = ucol_getSortKey(m_collator.get(), units, int(text.size()), buffer.data(),
                                     int(buffer.size()));
        }
        // The key ends in a zero byte that no key holds elsewhere.
        return QByteArray(reinterpret_cast<const char *>(buffer.data()), std::max(0, length - 1));
    }

    QString collation() const { return m_collation; }

private:
    void open(const QString &name)
    {
        m_locale = name;
        m_collator.reset();
        // QCollator compares UTF-16 code units in the C locale.
        if (QLocale().language() == QLocale::C) {
            m_collation = QStringLiteral("C");
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        m_collator.reset(ucol_open(name.toLatin1().constData(), &status));
        if (U_FAILURE(status) || !m_collator) {
            qCWarning(lcStorage) << "No collator for the locale" << name
                                 << "; names sort by their code units";
            m_collator.reset();
            m_collation = QStringLiteral("C");
            return;
        }
        ucol_setAttribute(m_collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        UVersionInfo version;
        ucol_getVersion(m_collator.get(), version);
        char text[U_MAX_VERSION_STRING_LENGTH];
        u_versionToString(version, text);
        m_collation = name + QLatin1Char('/') + QLatin1String(text);
    }

    // Big-endian code units compare byte by byte as the units do.
    static QByteArray codeUnits(const QString &text)
    {
        QByteArray key(text.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text.at(i).unicode();
            key[2 * i] = char(u >> 8);
            key[2 * i + 1] = char(u & 0xff);
        }
        return key;
    }

    QString m_locale = QStringLiteral("-");
    QString m_collation;
    std::unique_ptr<UCollator, CollatorClose> m_collator;
};

} // namespace

QByteArray SortKey::of(const QString &text)
{
    return Collator::current().key(text);
}

QString SortKey::collation()
{
    return Collator::current().collation();
}
