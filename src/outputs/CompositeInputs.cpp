#include "outputs/CompositeInputs.h"

#include <utility>

TCompositeInputs::TCompositeInputs(std::vector<TPart> parts, std::size_t count, QObject *parent)
    : TRunInputs(parent), m_inputs(count), m_parts(std::move(parts))
{
    for (const TPart &part : m_parts) {
        const std::vector<TInputInfo> &inputs = part.Inputs->Inputs();
        for (std::size_t i = 0; i < inputs.size(); ++i)
            m_inputs[part.Indexes[i]] = inputs[i];
        // On the part's own thread, at once: the reading goes on queued to
        // whoever listens, as the part's would.
        connect(
            part.Inputs.get(), &TRunInputs::Read, this,
            [this, indexes = part.Indexes](TInputReading reading) {
                reading.Index = indexes.at(reading.Index);
                emit Read(reading);
            },
            Qt::DirectConnection);
    }
}

TCompositeInputs::~TCompositeInputs()
{
    m_parts.clear();
}

void TCompositeInputs::Begin()
{
    for (TPart &part : m_parts)
        part.Inputs->Begin();
}
