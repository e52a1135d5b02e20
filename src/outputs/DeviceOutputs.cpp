/*
 * Turns the caller's switches, images and endings into wishes, then calls Kick so that the kind's
 * threads take them up. The wish is changed before the kick, since a woken device looks at the
 * wishes as they then stand. The waits are left to the kind's WaitWrittenUntil.
 */
#include "outputs/DeviceOutputs.h"

#include "outputs/Descriptions.h"
#include "outputs/FailureSpan.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace outputs {

QString FailedMessage(const QString &leadingName, std::chrono::milliseconds span, const QString &reason)
{
    return leadingName + u" не принимает записи уже "_s + SecondsText(span) + u": "_s + reason + u'.';
}

} // namespace outputs

TDeviceOutputs::TDeviceOutputs(outputs::TOutputWishes &wishes, const TDeviceTimings &timings, QObject *parent)
    : TChannelOutputs(parent), m_wishes(wishes), m_switchOffBound(timings.SwitchOffBound)
{ }

QString TDeviceOutputs::JoinFaults(const std::vector<QString> &faults)
{
    QStringList named;
    for (const QString &fault : faults)
        if (!fault.isEmpty())
            named.append(fault);
    return named.join(u"; "_s);
}

QString TDeviceOutputs::NoBoardMessage()
{
    return JoinFaults(m_wishes.Failures());
}

void TDeviceOutputs::SwitchChannel(int channel, bool on)
{
    if (!IsChannelNumber(channel))
        return;
    m_wishes.SwitchChannel(channel, on);
    Kick();
}

void TDeviceOutputs::AllOff()
{
    m_wishes.Set({});
    Kick();
}

void TDeviceOutputs::BeginFollowing(const TOutputImage &image)
{
    m_wishes.SetFollowing(true);
    m_wishes.Set(image);
    TellFailuresAgain();
    Kick();
}

// Kicks the devices just when the wishes report that this image calls for it.
void TDeviceOutputs::Follow(const TOutputImage &image)
{
    if (m_wishes.Follow(image))
        Kick();
}

void TDeviceOutputs::EndFollowing()
{
    m_wishes.DropPending();
}

// The shorter bound wins: asked for 5 s with a SwitchOffBound of 3 s, it waits 3 s at most. The
// deadline is taken first, so handing over the wish counts towards it. Clearing m_unconfirmed
// keeps names from an earlier ending out of this one's message.
bool TDeviceOutputs::SwitchOffAndWait(std::chrono::milliseconds bound)
{
    const auto deadline = TClock::now() + std::min(bound, m_switchOffBound);
    m_wishes.SetFollowing(false);
    m_wishes.Set({});
    m_unconfirmed.reset();
    Kick();
    return WaitWrittenUntil(deadline, &m_unconfirmed);
}

QString TDeviceOutputs::UnconfirmedMessage()
{
    return m_unconfirmed ? *m_unconfirmed : NoBoardMessage();
}

bool TDeviceOutputs::WaitWritten(std::chrono::milliseconds bound)
{
    return WaitWrittenUntil(TClock::now() + bound, nullptr);
}
