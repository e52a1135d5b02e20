// On and Off for a group: each of its channels by the one channel's rule,
// so that a group never switches what the channel's own command could not.
#include "run/core/RunSession.h"

using namespace Qt::StringLiterals;

TWhyNot TRunSession::WhyNotGroup(const QString &group, bool on) const
{
    if (!m_names.Group(group))
        return {TRunRefusal::NoGroup, u"Нет группы «%1»."_s.arg(group)};
    return WhyNot(on ? TRunCommand::On : TRunCommand::Off);
}

TWhyNot TRunSession::PerformGroup(const QString &group, bool on)
{
    if (TWhyNot why = WhyNotGroup(group, on); !why.Allowed())
        return why;
    const TRunCommand command = on ? TRunCommand::On : TRunCommand::Off;
    const TChannelGroup *found = m_names.Group(group);
    // The channels are copied first: a switch may tell a front end, which
    // may hand the session other names before the loop is over.
    const std::vector<int> channels = found->Channels;
    TWhyNot first = {TRunRefusal::NoChannel, u"В группе «%1» нет каналов проекта."_s.arg(group)};
    bool switched = false;
    for (const int channel : channels) {
        TWhyNot why = Perform(command, channel);
        if (why.Allowed())
            switched = true;
        else if (first.Code == TRunRefusal::NoChannel && why.Code != TRunRefusal::NoChannel)
            first = std::move(why);
    }
    return switched ? TWhyNot {} : first;
}
