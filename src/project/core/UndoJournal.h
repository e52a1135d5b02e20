#pragma once
// The journal of edits that Undo takes back, newest first. It has no size
// limit: entries leave only by Undo or when the whole journal is emptied.
#include <cstdint>
#include <vector>

struct TUndoEntry {
    std::int32_t ChannelNo = 0; // 0: the entry records an addition
    std::int32_t OldDuration = 0;
    std::int32_t OldStartAfter = 0;
    std::int32_t OldDelay = 0;
    friend bool operator==(const TUndoEntry &, const TUndoEntry &) = default;
};

class TUndoJournal {
public:
    void Push(const TUndoEntry &entry) { m_entries.push_back(entry); }
    const TUndoEntry &Top() const { return m_entries.back(); }
    void Pop() { m_entries.pop_back(); }
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }
    std::size_t Count() const { return m_entries.size(); }

private:
    std::vector<TUndoEntry> m_entries;
};
