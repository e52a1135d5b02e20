#include "cli/RunPlayer.h"

#include "cli/ExitStatus.h"
#include "platform/MmTimer.h"

using namespace Qt::StringLiterals;

namespace cli {

namespace {

constexpr unsigned RunPeriodMilliseconds = 1000;

} // namespace

TRunPlayer::TRunPlayer(std::vector<TResultRow> rows, const std::vector<TChannelRecord> &channels, TLatchPort &port,
    TOptions options, std::function<void(const QString &)> writeLine, std::function<void(int status)> ended)
    : m_rows(std::move(rows)),
      m_channelCount(static_cast<int>(channels.size())),
      m_port(port),
      m_options(options),
      m_writeLine(std::move(writeLine)),
      m_ended(std::move(ended)),
      m_clock([this] { OnClock(); })
{
    // The lamps as a freshly loaded project shows them.
    for (const TChannelRecord &channel : channels)
        if (IsChannelNumber(channel.Number))
            m_states[static_cast<std::size_t>(channel.Number)] = channel.Active ? csOff : csInactive;
}

TRunPlayer::~TRunPlayer()
{
    if (!m_running)
        return;
    m_ended = nullptr;
    Stop(0);
}

void TRunPlayer::Start()
{
    const TRunStep first = run::BeginRun(m_rows, m_states, m_runSecond);
    m_running = true;
    Played(0, first);
    if (m_options.Live) {
        m_board = std::make_unique<TLiveBoard>(m_port);
        m_board->Start(TLiveBoard::ImageOfLamps(m_states, m_channelCount));
    }
    TIMECAPS caps {};
    timeGetDevCaps(&caps, sizeof(caps));
    m_clock.Start(RunPeriodMilliseconds, caps.wPeriodMin);
}

// Called from the event loop, which no exception may reach: a second that
// cannot be played (memory) ends the run as Stop does.
void TRunPlayer::OnClock() noexcept
{
    try {
        Tick();
    } catch (const std::exception &) {
        Stop(cli::status::Failure);
    }
}

void TRunPlayer::Tick()
{
    if (!m_running)
        return;
    const std::int64_t second = m_runSecond;
    const TRunStep step = run::StepRun(m_rows, m_states, m_runSecond, m_options.Cycle);
    Played(second, step);
    if (step.RunEnded) {
        Stop(0);
        return;
    }
    FollowLamps();
}

void TRunPlayer::Played(std::int64_t second, const TRunStep &step)
{
    if (const std::optional<QString> line = SecondLine(m_options.Lines, second, step))
        m_writeLine(*line);
    if (SecondPlayed)
        SecondPlayed(second);
}

void TRunPlayer::FollowLamps()
{
    if (m_board)
        m_board->Follow(TLiveBoard::ImageOfLamps(m_states, m_channelCount));
}

void TRunPlayer::Stop(int status) noexcept
{
    if (!m_running)
        return;
    m_running = false;
    m_clock.KillAndEndPeriod();
    // The board's writer ends before All off, so that no write of the run
    // comes after it.
    if (m_board)
        m_board->Stop();
    m_port.AllChannelsOff();
    try {
        std::vector<int> switchedOff;
        for (int channel = 1; channel <= MaxChannelNumber; ++channel) {
            auto &state = m_states[static_cast<std::size_t>(channel)];
            if (state == csOn) {
                state = csOff;
                switchedOff.push_back(channel);
            }
        }
        m_writeLine(EndLine(m_options.Lines, switchedOff, status));
    } catch (const std::exception &) {
        // The board is off; only the last line is lost.
        status = cli::status::Failure;
    }
    if (m_ended)
        m_ended(status);
}

} // namespace cli
