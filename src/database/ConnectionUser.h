#pragma once

// Whatever holds engine objects of a connection, such as a query's statement: told to let them
// go before the connection closes.
class ConnectionUser
{
public:
    virtual void connectionClosing() = 0;

protected:
    ~ConnectionUser() = default;
};
