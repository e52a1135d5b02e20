#pragma once

#include "PortBackend.h"
#include "SimBoard.h"

#include <string>

namespace inpout32 {

// The simulated board as a backend. With a state file, the file is replaced
// by the 13 latch values (formatLatchValues) after every latch write, so a
// user can watch the board with `watch cat FILE`. The file is replaced by a
// rename, so a reader never sees half a line.
class SimBackend final : public PortBackend {
public:
    explicit SimBackend(std::string stateFile = {});

    int writeData(std::uint8_t value) override;
    int writeControl(std::uint8_t value) override;

    const SimBoard &board() const { return m_board; }
    const std::string &stateFile() const { return m_stateFile; }

    // Writes the current latch values to the state file; returns why not
    // ("" when written or when there is no state file).
    std::string publishState() const;

private:
    SimBoard m_board;
    std::string m_stateFile;
};

// Replaces `path` with `text` through a new temporary file of a unique name
// beside it and a rename, so that a reader sees the old file or the new one,
// whole, however many programs write it. Returns the reason on failure, ""
// on success.
std::string replaceFileContents(const std::string &path, const std::string &text);

} // namespace inpout32
