#pragma once

#include "database/Dataset.h"

// Keeps the controls bound to a dataset still while it is walked or filled, also when that throws.
class ControlsSuspension
{
public:
    explicit ControlsSuspension(Dataset &dataset) : m_dataset(dataset) { m_dataset.disableControls(); }
    ~ControlsSuspension() { m_dataset.enableControls(); }
    ControlsSuspension(const ControlsSuspension &) = delete;
    ControlsSuspension &operator=(const ControlsSuspension &) = delete;

private:
    Dataset &m_dataset;
};
