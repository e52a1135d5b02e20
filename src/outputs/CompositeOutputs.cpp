/*
 * Hands each call to all the kinds in the order of m_kinds and makes one answer of theirs:
 * descriptions merged, texts joined with "; ", and an ending confirmed when all of them confirm.
 * Faults are passed on as signals on the thread that raised them. SwitchOffAndWait leaves its
 * results in m_confirmed, and UnconfirmedMessage reads them, so the message belongs to the latest
 * ending.
 */
#include "outputs/CompositeOutputs.h"

#include "outputs/Descriptions.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace outputs {

namespace {

// The kinds' texts that are not empty, in turn.
template<typename Text> QString joined(const std::vector<std::unique_ptr<TChannelOutputs>> &kinds, Text text)
{
    QStringList parts;
    for (const auto &kind : kinds)
        if (const QString part = text(*kind); !part.isEmpty())
            parts.append(part);
    return parts.join(u"; "_s);
}

} // namespace

// The loop goes over m_kinds because the parameter has been moved from by then.
TCompositeOutputs::TCompositeOutputs(std::vector<std::unique_ptr<TChannelOutputs>> kinds, QObject *parent)
    : TChannelOutputs(parent), m_kinds(std::move(kinds))
{
    // Direct: a kind tells its faults from its own threads, and so do we.
    for (const auto &kind : m_kinds)
        connect(kind.get(), &TChannelOutputs::Failed, this, &TChannelOutputs::Failed, Qt::DirectConnection);
}

TOutputsDescription TCompositeOutputs::Description() const
{
    std::vector<TOutputsDescription> descriptions;
    descriptions.reserve(m_kinds.size());
    for (const auto &kind : m_kinds)
        descriptions.push_back(kind->Description());
    return MergeDescriptions(descriptions);
}

QString TCompositeOutputs::Reach()
{
    return joined(m_kinds, [](TChannelOutputs &kind) { return kind.Reach(); });
}

QString TCompositeOutputs::NoBoardMessage()
{
    return joined(m_kinds, [](TChannelOutputs &kind) { return kind.NoBoardMessage(); });
}

void TCompositeOutputs::SwitchChannel(int channel, bool on)
{
    for (const auto &kind : m_kinds)
        kind->SwitchChannel(channel, on);
}

void TCompositeOutputs::AllOff()
{
    for (const auto &kind : m_kinds)
        kind->AllOff();
}

void TCompositeOutputs::BeginFollowing(const TOutputImage &image)
{
    for (const auto &kind : m_kinds)
        kind->BeginFollowing(image);
}

void TCompositeOutputs::Follow(const TOutputImage &image)
{
    for (const auto &kind : m_kinds)
        kind->Follow(image);
}

void TCompositeOutputs::EndFollowing()
{
    for (const auto &kind : m_kinds)
        kind->EndFollowing();
}

// With a bound of 3000 ms, a first kind that takes 2000 leaves about 1000 for the second. The loop
// does not stop at a kind that fails to confirm, since UnconfirmedMessage needs a result for each.
bool TCompositeOutputs::SwitchOffAndWait(std::chrono::milliseconds bound)
{
    using TClock = std::chrono::steady_clock;
    const auto deadline = TClock::now() + bound;
    for (const auto &kind : m_kinds)
        kind->AllOff();
    m_confirmed.assign(m_kinds.size(), true);
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        // Once the deadline has passed the remainder is negative; clamped to 0, it still lets a
        // later kind report that it is already off.
        m_confirmed[i] = m_kinds[i]->SwitchOffAndWait(std::max(left, std::chrono::milliseconds(0)));
    }
    return std::all_of(m_confirmed.begin(), m_confirmed.end(), [](bool confirmed) { return confirmed; });
}

// Before the first SwitchOffAndWait m_confirmed is empty, and so is the text. Kinds that confirmed
// are skipped because their own message may still hold something: TDeviceOutputs falls back to its
// faults.
QString TCompositeOutputs::UnconfirmedMessage()
{
    QStringList parts;
    for (std::size_t i = 0; i < m_kinds.size() && i < m_confirmed.size(); ++i)
        if (!m_confirmed[i])
            if (const QString part = m_kinds[i]->UnconfirmedMessage(); !part.isEmpty())
                parts.append(part);
    return parts.join(u"; "_s);
}

} // namespace outputs
