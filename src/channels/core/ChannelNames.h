#pragma once
// What a crew calls the channels: a name for any channel, and groups of
// channels under a name. Both belong to the project and are for showing and
// commanding only; they never change the timetable. A project without any
// name shows and behaves as one from before names existed.
#include "channels/core/Channels.h"

#include <QString>

#include <algorithm>
#include <vector>

struct TChannelGroup {
    QString Name;
    std::vector<int> Channels; // ascending, each once, 1..MaxChannelNumber
    friend bool operator==(const TChannelGroup &, const TChannelGroup &) = default;
};

struct TChannelNames {
    // Entry n - 1: channel n's name; empty for a channel without one. As
    // long as the project, or shorter.
    std::vector<QString> Names;
    std::vector<TChannelGroup> Groups;

    QString Name(int channel) const
    {
        return channel >= 1 && static_cast<std::size_t>(channel) <= Names.size()
            ? Names[static_cast<std::size_t>(channel - 1)]
            : QString();
    }
    // " «Насос 2»" to follow the channel's number in a text; empty without a name.
    QString Quoted(int channel) const
    {
        const QString name = Name(channel);
        return name.isEmpty() ? QString() : QString(u" «" + name + u"»");
    }
    bool HasNames() const
    {
        return std::any_of(Names.begin(), Names.end(), [](const QString &name) { return !name.isEmpty(); });
    }
    // A group by its name, compared as the project file compares keys: without regard to case.
    const TChannelGroup *Group(const QString &name) const
    {
        const auto found = std::find_if(Groups.begin(), Groups.end(),
            [&](const TChannelGroup &group) { return group.Name.compare(name, Qt::CaseInsensitive) == 0; });
        return found == Groups.end() ? nullptr : &*found;
    }
    friend bool operator==(const TChannelNames &, const TChannelNames &) = default;
};
