// One RS-485 bus's turns: one request at a time, round the units, the ones
// that answer before the ones that hang.
#include "outputs/modbus/RtuTurns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum class TOp { Next, Answered, Failed, Unplugged };

struct TStep {
    TOp Op;
    std::vector<std::size_t> Wanting; // for Next: the units that want a request
    int Expected; // for Next: the unit given the bus, -1 for none
};

struct TTurnsCase {
    const char *Name;
    std::size_t Units;
    std::vector<TStep> Steps;
};

class BusTurns : public testing::TestWithParam<TTurnsCase> { };

TEST_P(BusTurns, GiveTheBusToOneUnitAtATime)
{
    const TTurnsCase &c = GetParam();
    TRtuTurns turns(c.Units);
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
        const TStep &step = c.Steps[i];
        switch (step.Op) {
        case TOp::Next: {
            const bool wasBusy = turns.Busy();
            const std::optional<std::size_t> unit = turns.Next([&](std::size_t u) {
                return std::find(step.Wanting.begin(), step.Wanting.end(), u) != step.Wanting.end();
            });
            EXPECT_EQ(unit ? static_cast<int>(*unit) : -1, step.Expected) << "step " << i;
            EXPECT_EQ(turns.Busy(), wasBusy || unit.has_value()) << "step " << i;
            break;
        }
        case TOp::Answered:
            turns.Done(true);
            break;
        case TOp::Failed:
            turns.Done(false);
            break;
        case TOp::Unplugged:
            turns.Free();
            break;
        }
        if (step.Op != TOp::Next) {
            EXPECT_FALSE(turns.Busy()) << "step " << i;
        }
    }
}

constexpr TOp Next = TOp::Next;
constexpr TOp Answered = TOp::Answered;
constexpr TOp Failed = TOp::Failed;
constexpr TOp Unplugged = TOp::Unplugged;

INSTANTIATE_TEST_SUITE_P(Rtu, BusTurns,
    testing::Values(
        // A second request waits for the first's answer, whoever wants it.
        TTurnsCase {"OneRequestAtATime", 3,
            {{Next, {0, 1, 2}, 0}, {Next, {1, 2}, -1}, {Next, {0, 1, 2}, -1}, {Answered, {}, 0}, {Next, {1, 2}, 1},
                {Next, {2}, -1}, {Failed, {}, 0}, {Next, {2}, 2}}},
        // Each unit is served once before any is served again.
        TTurnsCase {"RoundTheUnits", 4,
            {{Next, {0, 1, 2, 3}, 0}, {Answered, {}, 0}, {Next, {0, 1, 2, 3}, 1}, {Answered, {}, 0},
                {Next, {0, 1, 2, 3}, 2}, {Answered, {}, 0}, {Next, {0, 1, 2, 3}, 3}, {Answered, {}, 0},
                {Next, {0, 1, 2, 3}, 0}, {Answered, {}, 0}, {Next, {0, 3}, 3}, {Answered, {}, 0}, {Next, {0, 3}, 0}}},
        // A unit that hung waits behind every unit that answers.
        TTurnsCase {"HangingUnitsLast", 4,
            {{Next, {0, 1, 2, 3}, 0}, {Failed, {}, 0}, {Next, {0, 1, 2, 3}, 1}, {Failed, {}, 0},
                {Next, {0, 1, 2, 3}, 2}, {Answered, {}, 0}, {Next, {0, 1, 2, 3}, 3}, {Answered, {}, 0},
                {Next, {0, 1, 2, 3}, 2}, {Answered, {}, 0}, {Next, {0, 1, 3}, 3}, {Answered, {}, 0}, {Next, {0, 1}, 0},
                {Answered, {}, 0}, {Next, {0, 1, 2, 3}, 2}}},
        // Nobody wanting leaves the bus free.
        TTurnsCase {"NobodyWants", 2, {{Next, {}, -1}, {Next, {1}, 1}}},
        // An unplugged adapter takes the request in flight with it.
        TTurnsCase {
            "UnpluggedFreesTheBus", 2, {{Next, {0, 1}, 0}, {Next, {1}, -1}, {Unplugged, {}, 0}, {Next, {0, 1}, 1}}},
        TTurnsCase {"NoUnits", 0, {{Next, {0}, -1}, {Answered, {}, 0}}}),
    [](const testing::TestParamInfo<TTurnsCase> &info) { return std::string(info.param.Name); });

} // namespace
