#pragma once
// The journal of edits that Undo takes back, newest first. It has no size
// limit: entries leave only by Undo or when the whole journal is emptied.
// A channel's name and parameters are undone each by its own entry; an
// addition's Undo takes the channel with its name away.
#include <QString>

#include <cstdint>
#include <vector>

struct TUndoEntry {
    std::int32_t ChannelNo = 0; // 0: the entry records an addition
    std::int32_t OldDuration = 0;
    std::int32_t OldStartAfter = 0;
    std::int32_t OldDelay = 0;
    // A new name for the channel: only the name was changed, OldName is what it was.
    bool Renamed = false;
    QString OldName {};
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
