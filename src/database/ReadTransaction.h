#pragma once

#include "database/FbStatus.h"

class Connection;

// For reading the catalogue or preparing a statement without starting the user's transaction: the
// connection's transaction when one is open (so what it changed is seen), else a short read-only
// one of its own, rolled back when this goes. Inside the library only: it carries the engine's
// headers.
class ReadTransaction
{
public:
    explicit ReadTransaction(Connection &connection);
    ~ReadTransaction(); // never throws
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

    Firebird::ITransaction *get() const { return m_handle; }

private:
    FbRef<Firebird::ITransaction> m_own;
    Firebird::ITransaction *m_handle = nullptr;
};
