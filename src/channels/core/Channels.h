#pragma once
// The program's one limit on channels: a project holds 1..104 channels,
// numbered from 1, and the board has an output for each.
constexpr int MaxChannelNumber = 104;

constexpr bool IsChannelNumber(int channel)
{
    return channel >= 1 && channel <= MaxChannelNumber;
}
