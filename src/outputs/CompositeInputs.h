#pragma once
// Inputs read on several threads, told as one: in the file's order, each
// reading with its index in that order. Each source whose reads may block
// (a GPIO chip behind a USB bridge that stops answering) has a thread of its
// own, so that a read that hangs there delays no other input, an emergency
// stop on the network least of all.
#include "run/core/RunInputs.h"

#include <memory>
#include <vector>

class TCompositeInputs final : public TRunInputs {
    Q_OBJECT
public:
    struct TPart {
        std::unique_ptr<TRunInputs> Inputs;
        std::vector<std::size_t> Indexes; // each of its inputs' index in the file's order
    };

    // `count`: the inputs of every part together.
    TCompositeInputs(std::vector<TPart> parts, std::size_t count, QObject *parent = nullptr);
    ~TCompositeInputs() override; // the parts' threads end before anything of this

    const std::vector<TInputInfo> &Inputs() const override { return m_inputs; }
    void Begin() override;

private:
    std::vector<TInputInfo> m_inputs;
    std::vector<TPart> m_parts;
};
