#pragma once

#include "database/DatabaseError.h"
#include "database/FbClient.h"

#include <firebird/Interface.h>

// One status vector per call site; check() turns an error into DatabaseError with the
// engine's full text and code.
class FbStatus
{
public:
    FbStatus() : m_status(FbClient::master()->getStatus()), m_wrapper(m_status) {}
    ~FbStatus() { m_status->dispose(); }
    FbStatus(const FbStatus &) = delete;
    FbStatus &operator=(const FbStatus &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &m_wrapper; }
    bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void check()
    {
        if (failed())
            raise();
    }
    [[noreturn]] void raise();
    void clear() { m_wrapper.init(); }

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Owns one reference to a Firebird interface and releases it once.
template <typename T> class FbRef
{
public:
    FbRef() = default;
    explicit FbRef(T *p) : m_p(p) {}
    ~FbRef() { reset(); }
    FbRef(FbRef &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    FbRef &operator=(FbRef &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_p = o.m_p;
            o.m_p = nullptr;
        }
        return *this;
    }
    FbRef(const FbRef &) = delete;
    FbRef &operator=(const FbRef &) = delete;

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // For calls that end the object and drop the reference themselves on success.
    T *take()
    {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset(T *p = nullptr)
    {
        if (m_p)
            m_p->release();
        m_p = p;
    }

private:
    T *m_p = nullptr;
};
