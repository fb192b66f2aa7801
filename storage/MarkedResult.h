#pragma once

#include "DbManager.h"

#include <optional>
#include <utility>

// A result read for `Key`, kept while the file stays as it was when the reading began (see
// DbManager::changeMark): a repeated load with the same key reuses it instead of reading again.
template<typename Key, typename Value>
class MarkedResult
{
public:
    // The kept value for `key` at `mark`, or null.
    const Value *find(const Key &key, const DbManager::ChangeMark &mark) const
    {
        if (!m_kept || mark[0] < 0 || mark != m_mark || !(key == m_key))
            return nullptr;
        return &*m_kept;
    }
    // `mark` is the one taken before the reading: a write between shows at the next load.
    void keep(Key key, const DbManager::ChangeMark &mark, Value value)
    {
        m_key = std::move(key);
        m_mark = mark;
        m_kept = std::move(value);
    }
    void forget() { m_kept.reset(); }

private:
    Key m_key{};
    DbManager::ChangeMark m_mark{ -1, -1, -1 };
    std::optional<Value> m_kept;
};
