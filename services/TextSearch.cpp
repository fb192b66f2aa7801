/*
 * Turns a search text into a SearchPlan, the SQL and bindings with which a list finds matching
 * tasks or customers. A term too short for trigrams, or a database without the full-text index,
 * gets a LIKE scan over the folded keys. Otherwise capped probes estimate the number of hits: few
 * hits give a plan that lists their ids, many give a scan. The list can then call forPage, which
 * may turn a scan into a hit list once the number of matches is known. Bindings gather in the plan
 * while it is built, and the placeholder names must agree with the SQL texts.
 */
#include "TextSearch.h"

#include "DbManager.h"
#include "InputText.h"
#include "SearchKey.h"
#include "SearchSchema.h"
#include "StatementCache.h"

#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace {

// A trigram index answers terms of at least this many characters.
constexpr int kTrigram = 3;

// --- tasks ---

// A task's own keys: its name, and its id when the term is digits.
static const QString kTaskOwnName = QStringLiteral(R"(tasks.name_key LIKE :pattern ESCAPE '\')");
// The user's customers whose names hold the term, by a scan of their keys or through their
// index, and the tasks' test against them.
static const QString kCustomerSetScan = QStringLiteral(R"(SELECT id FROM customers
                                  WHERE user_id = :uid AND name_key LIKE :pattern ESCAPE '\')");
// In SQLite, CROSS JOIN fixes the join order: the index is searched first and the customers are
// looked up by rowid, so the planner cannot start from the customers table.
static const QString kCustomerSetIndexed = QStringLiteral(R"(SELECT customers.id FROM customers_fts
                                  CROSS JOIN customers ON customers.id = customers_fts.rowid
                                  WHERE customers_fts MATCH :customerMatch AND customers.user_id = :uid)");
static const QString kTaskCustomerPart = QStringLiteral(R"((%1
         OR tasks.customer_id IN (%2)))");
// The fragment begins with OR and relies on the parentheses that the caller puts around the whole
// condition; without them the OR would escape the test for the user.
static const QString kTaskOwnId = QStringLiteral(R"(
         OR CAST(tasks.id AS TEXT) LIKE :pattern ESCAPE '\')");

static const QString kTaskNameHits =
    QStringLiteral("SELECT rowid AS hit FROM tasks_fts WHERE tasks_fts MATCH :match");
// The customer must be the task owner's: the list requires the task to be the user's.
static const QString kTaskCustomerHits =
    QStringLiteral(R"(SELECT linked.id AS hit FROM customers_fts
        CROSS JOIN customers ON customers.id = customers_fts.rowid
        CROSS JOIN tasks AS linked ON linked.customer_id = customers.id
        WHERE customers_fts MATCH :customerMatch AND customers.user_id = :uid)");

// Probes count hits up to the cap, which costs at most as much as reading them.
static const QString kTaskNameProbe = QStringLiteral(
    "SELECT COUNT(*) FROM (SELECT 1 FROM tasks_fts WHERE tasks_fts MATCH :match LIMIT :cap)");
static const QString kTaskCustomerProbe =
    QStringLiteral(R"(SELECT COUNT(*) FROM (SELECT 1 FROM customers_fts
        CROSS JOIN customers ON customers.id = customers_fts.rowid
        CROSS JOIN tasks AS linked ON linked.customer_id = customers.id
        WHERE customers_fts MATCH :customerMatch AND customers.user_id = :uid
        LIMIT :cap))");
static const QString kCustomerNameProbe =
    QStringLiteral(R"(SELECT COUNT(*) FROM (SELECT 1 FROM customers_fts
        CROSS JOIN customers ON customers.id = customers_fts.rowid
        WHERE customers_fts MATCH :customerMatch AND customers.user_id = :uid
        LIMIT :cap))");
// The highest id stands in for the row count, as it is far cheaper to get than counting. Deleted
// rows make it an overestimate. An empty table gives NULL, which reads as 0.
static const QString kLastTaskSql = QStringLiteral("SELECT MAX(id) FROM tasks");
static const QString kTaskIndexCount =
    QStringLiteral("SELECT COUNT(*) FROM tasks_fts WHERE tasks_fts MATCH :match");
// --- customers ---

static const QString kCustomerScan = QStringLiteral(R"((customers.name_key LIKE :pattern ESCAPE '\'
         OR customers.contacts_key LIKE :pattern ESCAPE '\')");
static const QString kCustomerIdScan = QStringLiteral(R"(
         OR CAST(customers.id AS TEXT) LIKE :pattern ESCAPE '\')");
// No column is named, so the phrase may match in any indexed column of a customer, whereas a task
// search looks only at the customer's name_key.
static const QString kCustomerHits =
    QStringLiteral("SELECT rowid AS hit FROM customers_fts WHERE customers_fts MATCH :match");
static const QString kCustomerProbe = QStringLiteral(
    "SELECT COUNT(*) FROM (SELECT 1 FROM customers_fts WHERE customers_fts MATCH :match LIMIT :cap)");
static const QString kLastCustomerSql = QStringLiteral("SELECT MAX(id) FROM customers");
static const QString kCustomerIndexCount =
    QStringLiteral("SELECT COUNT(*) FROM customers_fts WHERE customers_fts MATCH :match");

// --- both ---

static const QString kIdHits = QStringLiteral("SELECT value AS hit FROM json_each(:ids)");
static const QString kUnion = QStringLiteral("\n        UNION\n        ");
static const QString kScanHits =
    QStringLiteral("SELECT %1.id AS hit FROM %1 WHERE %1.user_id = :uid AND %2");

// These spell the placeholders used in the SQL above. A name changed in one place only would leave
// its placeholder unbound.
const QString kPattern = QStringLiteral(":pattern");
const QString kMatch = QStringLiteral(":match");
const QString kCustomerMatch = QStringLiteral(":customerMatch");
const QString kIds = QStringLiteral(":ids");
const QString kCap = QStringLiteral(":cap");
const QString kUid = QStringLiteral(":uid");

qint64 power10(int exponent)
{
    qint64 value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

QString idsJson(const QList<qint64> &ids)
{
    QString json = QStringLiteral("[");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            json += QLatin1Char(',');
        json += QString::number(ids.at(i));
    }
    return json + QLatin1Char(']');
}

} // namespace

// The search text in the forms the statements take.
struct TextSearch::Term
{
    QString folded;
    qsizetype length = 0; // characters, not UTF-16 units: trigrams count characters
    QString digits;       // the folded text when it is ASCII digits only: it can be in an id

    explicit Term(const QString &text)
        : folded(SearchKey::fold(InputText::cutSearch(text)))
    {
        bool allDigits = !folded.isEmpty();
        for (const QChar c : folded) {
            // A character outside the basic plane takes two UTF-16 units; skipping its low
            // surrogate counts it once, in step with the trigram limit.
            if (!c.isLowSurrogate())
                ++length;
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                allDigits = false;
        }
        if (allDigits)
            digits = folded;
    }

    // For LIKE: the term's own %, _ and \ are literal.
    QString pattern() const
    {
        // Wrapped in % to match anywhere. The term 5%_a becomes %5\%\_a%, which finds those very
        // characters; the SQL's ESCAPE '\' is what gives the backslash its meaning.
        QString escaped;
        escaped.reserve(folded.size() + 2);
        escaped += QLatin1Char('%');
        for (const QChar c : folded) {
            if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
                escaped += QLatin1Char('\\');
            escaped += c;
        }
        return escaped + QLatin1Char('%');
    }

    // For MATCH: one phrase, which the trigram tokenizer turns into consecutive trigrams.
    QString phrase() const
    {
        // Inside the quotes, words such as OR and signs such as * are plain text to FTS5. A quote
        // in the term is doubled, so a"b becomes "a""b".
        QString quoted = folded;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    QString namePhrase() const { return QLatin1String("name_key : ") + phrase(); }
};

void SearchPlan::bind(QSqlQuery &query) const
{
    for (const auto &binding : bindings)
        query.bindValue(binding.first, binding.second);
}

SearchPlan SearchPlan::forPage(qint64 matches, qint64 rows, qint64 pageEnd,
                               const QString &table) const
{
    if (form != Scan || matches <= 0)
        return *this;
    // Measured costs, in scanned keys: a row reached through the sort order costs about eight,
    // a hit read and sorted about fifteen.
    const double walk = 8.0 * double(std::min(pageEnd, matches)) * double(rows) / double(matches);
    const double sortHits = double(rows) + 15.0 * double(matches);
    if (walk <= sortHits)
        return *this;
    SearchPlan hits = *this;
    hits.form = Hits;
    // The same condition moves into a subquery that yields ids, so the bindings copied with the
    // plan still fit, and :uid is needed as well. Both arguments go in at once, so a % in one is
    // not taken for a place marker.
    hits.hitsSql = kScanHits.arg(table, conditionSql);
    return hits;
}

TextSearch::TextSearch(DbManager *db)
    : m_db(db)
{
}

bool TextSearch::indexed() const
{
    // A negative m_indexed means not asked yet; the answer is kept as 0 or 1, so later searches
    // skip the schema check.
    if (m_indexed < 0)
        m_indexed = SearchSchema::fullTextIndexed(m_db->database()) ? 1 : 0;
    return m_indexed == 1;
}

qint64 TextSearch::count(const QString &sql, const QList<QPair<QString, QVariant>> &bindings) const
{
    const std::shared_ptr<QSqlQuery> query = m_db->statements().prepared(sql);
    for (const auto &binding : bindings)
        query->bindValue(binding.first, binding.second);
    // A failure gives -1, which no count can be, so callers can tell it from no hits and fall back
    // to a scan.
    const qint64 n = query->exec() && query->next() ? query->value(0).toLongLong() : -1;
    query->finish();
    return n;
}

qint64 TextSearch::hitsCap(qint64 rows)
{
    // Reading a hit and its row costs some twenty times a scanned key.
    return std::clamp<qint64>(rows / 50, 256, 8000);
}

bool TextSearch::idsContaining(const QString &digits, qint64 maxId, qint64 cap, QList<qint64> &ids)
{
    ids.clear();
    const int length = int(digits.size());
    const int maxLength = int(QString::number(maxId).size());
    // A term longer than the highest id cannot be part of any id. This is a complete answer, so it
    // returns true with an empty list.
    if (length == 0 || length > maxLength || maxId <= 0)
        return true;
    const qint64 value = digits.toLongLong();
    std::vector<qint64> found;
    // An id of `total` digits holds the term after `before` digits (the first of them not 0)
    // and before `after` digits of any value.
    for (int total = length; total <= maxLength; ++total) {
        for (int before = 0; before + length <= total; ++before) {
            if (before == 0 && digits.at(0) == QLatin1Char('0'))
                continue; // an id's text never starts with 0
            const int after = total - length - before;
            // With no digits before the term the only prefix is 0. With two, the prefixes run from
            // 10 to 99, so none of them begins with 0.
            const qint64 first = before == 0 ? 0 : power10(before - 1);
            const qint64 last = before == 0 ? 0 : power10(before) - 1;
            for (qint64 prefix = first; prefix <= last; ++prefix) {
                const qint64 base = (prefix * power10(length) + value) * power10(after);
                // The base grows with the prefix, so once it passes the highest id, all later
                // prefixes do too.
                if (base > maxId)
                    break;
                for (qint64 suffix = 0; suffix < power10(after) && base + suffix <= maxId;
                     ++suffix) {
                    found.push_back(base + suffix);
                    // Stops early to bound the work and memory for common terms. The margin of
                    // twice the cap leaves room for duplicates, which are removed only after the
                    // loops.
                    if (qint64(found.size()) > 2 * cap)
                        return false;
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (qint64(found.size()) > cap)
        return false;
    // The list is filled only on this path; after a false return it is empty and must not be read
    // as no match.
    ids = QList<qint64>(found.begin(), found.end());
    return true;
}

SearchPlan TextSearch::forTasks(int userId, const QString &text) const
{
    SearchPlan plan;
    const Term term(text);
    if (term.folded.isEmpty())
        return plan;
    const QString pattern = term.pattern();
    // Completes the plan under construction, so bindings and a count statement added before the
    // call are kept. An empty customer set leaves out the customer test altogether.
    const auto scan = [&](const QString &customerSet) {
        plan.form = SearchPlan::Scan;
        plan.ownConditionSql = QLatin1Char('(') + kTaskOwnName
            + (term.digits.isEmpty() ? QString() : kTaskOwnId) + QLatin1Char(')');
        plan.customerSetSql = customerSet;
        plan.conditionSql = customerSet.isEmpty()
            ? plan.ownConditionSql
            : kTaskCustomerPart.arg(plan.ownConditionSql, customerSet);
        plan.bindings.append({ kPattern, pattern });
        return plan;
    };
    // Below three characters the trigram index has nothing to look up, so such terms take the scan
    // even when the index exists.
    if (term.length < kTrigram || !indexed())
        return scan(kCustomerSetScan);

    const qint64 lastId = count(kLastTaskSql, {});
    const qint64 cap = hitsCap(lastId);
    const QString match = term.phrase();
    const QString customerMatch = term.namePhrase();
    const qint64 byName = count(kTaskNameProbe, { { kMatch, match }, { kCap, cap } });
    // Once the names alone reach the cap, the scan is already decided. The customer probe is
    // skipped and the cap stands in for its result.
    const qint64 byCustomer = byName < cap
        ? count(kTaskCustomerProbe,
                { { kCustomerMatch, customerMatch }, { kUid, userId }, { kCap, cap } })
        : cap;
    QList<qint64> ids;
    const bool fewIds = term.digits.isEmpty() || idsContaining(term.digits, lastId, cap, ids);
    // The sum is an upper bound, as a task found by name, customer and id counts three times.
    // Reaching the cap, a failed probe or too many ids all lead to the scan.
    if (byName < 0 || byCustomer < 0 || !fewIds || byName + byCustomer + ids.size() >= cap) {
        // Common somewhere: scan, with the customers found through their index when few.
        // The index can still count the names.
        const qint64 customers =
            count(kCustomerNameProbe,
                  { { kCustomerMatch, customerMatch }, { kUid, userId }, { kCap, cap } });
        QString customerSet;
        // Zero customers leaves the set empty, so the scan tests only the tasks' own keys. A
        // failed probe gives -1 and takes the key scan, because the customers are then unknown,
        // not absent.
        if (customers > 0 && customers < cap) {
            plan.bindings.append({ kCustomerMatch, customerMatch });
            customerSet = kCustomerSetIndexed;
        } else if (customers != 0) {
            customerSet = kCustomerSetScan;
        }
        // Only for terms that are not all digits: those also match ids, which the index does not
        // hold, so its count would be too low.
        if (term.digits.isEmpty()) {
            plan.indexCountSql = kTaskIndexCount;
            plan.bindings.append({ kMatch, match });
        }
        return scan(customerSet);
    }

    plan.form = SearchPlan::Hits;
    // Only sources that found something join the statement. UNION removes duplicates, so a task
    // found by both name and customer appears once.
    QStringList sources;
    if (byName > 0) {
        sources << kTaskNameHits;
        plan.bindings.append({ kMatch, match });
    }
    if (byCustomer > 0) {
        sources << kTaskCustomerHits;
        plan.bindings.append({ kCustomerMatch, customerMatch });
    }
    if (!ids.isEmpty()) {
        sources << kIdHits;
        plan.bindings.append({ kIds, idsJson(ids) });
    }
    // Nothing found anywhere: a source that yields no row keeps the statements' shape.
    plan.hitsSql = sources.isEmpty() ? kTaskNameHits : sources.join(kUnion);
    // The fallback statement still contains :match, which was not bound above because the name
    // probe found nothing.
    if (sources.isEmpty())
        plan.bindings.append({ kMatch, match });
    return plan;
}

SearchPlan TextSearch::forCustomers(const QString &text) const
{
    SearchPlan plan;
    const Term term(text);
    if (term.folded.isEmpty())
        return plan;
    const auto scan = [&] {
        plan.form = SearchPlan::Scan;
        plan.conditionSql = kCustomerScan + (term.digits.isEmpty() ? QString() : kCustomerIdScan)
            + QLatin1Char(')');
        plan.bindings.append({ kPattern, term.pattern() });
        return plan;
    };
    if (term.length < kTrigram || !indexed())
        return scan();

    const qint64 lastId = count(kLastCustomerSql, {});
    const qint64 cap = hitsCap(lastId);
    const QString match = term.phrase();
    // The probe counts the customers of all users, since it only weighs the cost of reading the
    // hits; it does not give the number of matches the user sees.
    const qint64 hits = count(kCustomerProbe, { { kMatch, match }, { kCap, cap } });
    QList<qint64> ids;
    const bool fewIds = term.digits.isEmpty() || idsContaining(term.digits, lastId, cap, ids);
    // Same choice as for tasks. A customer found by both text and id counts twice, which can only
    // tip the decision towards the scan.
    if (hits < 0 || !fewIds || hits + ids.size() >= cap) {
        if (hits >= 0 && term.digits.isEmpty()) {
            plan.indexCountSql = kCustomerIndexCount;
            plan.bindings.append({ kMatch, match });
        }
        return scan();
    }

    plan.form = SearchPlan::Hits;
    // Unlike the task plan, the index source is always present, so a search without hits still has
    // a valid statement that yields no row.
    plan.hitsSql = kCustomerHits;
    plan.bindings.append({ kMatch, match });
    if (!ids.isEmpty()) {
        plan.hitsSql += kUnion + kIdHits;
        plan.bindings.append({ kIds, idsJson(ids) });
    }
    return plan;
}
